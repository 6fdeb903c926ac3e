// The drill-hole editors' work on one job.

#include "app/editors/drilledit.h"

#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/stringlists.h"
#include "tracedata/omafile.h"

#include "platform/codepage.h"
#include "platform/fileopen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>

namespace
{

QChar firstof(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QChar() : t.at(0);
}

bool showneye(QChar eye)
{
    return eye == QLatin1Char('B') || eye == QLatin1Char('R') || eye == QLatin1Char('L');
}

// A field moved by the step; one that holds no number (an end left out) stays as it is.
QString addhundredths(const QString &text, int delta)
{
    const ttypedvalue typed = readtypedvalue(tvaluekind::holecoord, {-9999999, 9999999}, QString(), text);
    return typed.number ? hundredthstostr(typed.hundredths + delta) : text;
}

// A full turn in hundredths of a degree.
constexpr int fullturn = 36000;

// The depth a hole is drilled to: a line that gives none is drilled as one of depth 0, which a DRILL
// line writes as no depth at all.
int drilleddepth(const drilllinedefn &hole)
{
    return hole.nulldepth ? 0 : hole.depth;
}

// Whether two lines hold the same hole: eye, reference, place, size, depth as drilled.
bool samehole(const drilllinedefn &a, const drilllinedefn &b)
{
    return a.eyecode == b.eyecode && a.reflocation.trimmed().toUpper() == b.reflocation.trimmed().toUpper() &&
           a.startx == b.startx && a.starty == b.starty && a.endx == b.endx && a.endy == b.endy &&
           a.diameter == b.diameter && drilleddepth(a) == drilleddepth(b);
}

// A hole's angle mode: a line without one is drilled as F, as the editors write it.
QChar anglemodeof(const drilllinedefn &hole)
{
    return hole.anglemode.isNull() ? QLatin1Char('F') : hole.anglemode;
}

// Whether a line of the other eye is the copy of a hole mirrored: the same hole, and the same DRILLE
// feature, angle mode and angles.
bool samecopy(const drilllinedefn &a, const drilllinedefn &b)
{
    return samehole(a, b) && a.feature == b.feature && anglemodeof(a) == anglemodeof(b) &&
           a.latanglehundredths() == b.latanglehundredths() &&
           a.vertanglehundredths() == b.vertanglehundredths();
}

// The hole the line written for hole reads back as: End fields left empty read back at the start.
drilllinedefn readback(const drilllinedefn &hole)
{
    drilllinedefn read;
    read.decodedrill(hole.encodedrill());
    return read;
}

// Whether two reference locations measure from the same place: the centre, or the same edge or side
// of the box ("CF" and "C" alike, "ENF" and "EN").
bool sameframe(const QString &a, const QString &b)
{
    const tholereference ra = holereference(a);
    if (ra != holereference(b) || ra == tholereference::unknown)
        return false;
    if (ra == tholereference::centre)
        return true;
    return a.trimmed().toUpper().mid(1, 1) == b.trimmed().toUpper().mid(1, 1);
}

// A feature a DRILLE record can hold: one printable character of the job file's character set, none of
// the record's separators.
bool featureallowed(const QString &feature)
{
    if (feature.size() != 1)
        return false;
    const char16_t c = feature.at(0).unicode();
    const bool printable = (c > 0x20 && c < 0x7F) || (c > 0xA0 && c <= 0xFF);
    return printable && c != u';' && c != u'"' && c != u'=';
}

// The copy file's lines, read a block at a time so that no file is held whole: each line goes to take,
// a line longer than any hole's cut to its first part with toolong set. Empty when the file was read,
// else why not.
QString readcopylines(const QString &path, const std::function<void(const QString &line, bool toolong)> &take)
{
    constexpr qsizetype longestline = 1024;
    constexpr qint64 block = 64 * 1024;
    const platform::ReadableFile opened = platform::openReadable(path);
    if (opened.fd < 0)
        return programmessage(QStringLiteral("%1 could not be read: %2"))
            .arg(QDir::toNativeSeparators(path), platform::winErrorText(opened.winError));
    QFile file;
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return programmessage(QStringLiteral("%1 could not be read: %2"))
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    // A byte-order mark selects UTF-8 or UTF-16, as for every list the program reads; else 8-bit text.
    std::optional<QStringDecoder> decoder;
    QString line;
    bool toolong = false;
    bool first = true;
    const auto endline = [&] {
        if (!line.isEmpty() || toolong)
            take(line, toolong);
        line.clear();
        toolong = false;
    };
    for (;;) {
        const QByteArray bytes = file.read(block);
        if (bytes.isEmpty())
            break;
        if (first) {
            first = false;
            // The decoder drops the mark itself.
            if (bytes.startsWith("\xEF\xBB\xBF"))
                decoder.emplace(QStringDecoder::Utf8);
            else if (bytes.startsWith("\xFF\xFE"))
                decoder.emplace(QStringDecoder::Utf16LE);
            else if (bytes.startsWith("\xFE\xFF"))
                decoder.emplace(QStringDecoder::Utf16BE);
        }
        const QString text = decoder ? QString((*decoder)(bytes)) : platform::fromAnsi(bytes);
        for (const QChar c : text) {
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                endline();
            else if (line.size() < longestline)
                line += c;
            else
                toolong = true;
        }
    }
    if (file.error() != QFileDevice::NoError)
        return programmessage(QStringLiteral("%1 could not be read: %2"))
            .arg(QDir::toNativeSeparators(path), file.errorString());
    endline();
    return {};
}

} // namespace

// ---- Reading --------------------------------------------------------------------------------------------

bool tdrilledit::load()
{
    for (tdrillrow &row : rows)
        row.clear();
    workdrilllines.clear();
    hiddenlines.clear();
    shapeshown = false;
    righteye = lefteye = false;
    shape = tradiilist();
    readok = false;
    reach = tlensreach();
    readreach = tlensreach();
    rightholes = leftholes = false;
    stamp.take(filename);
    if (filename.isEmpty())
        return false;
    tomafileobj oma;
    if (!oma.readomafile(filename))
        return false;
    readok = true;
    oma.omastrtolist();
    oma.extractdrilllines(workdrilllines);
    if (!drillsaved) {
        savedrilllines = workdrilllines;
        drillsaved = true;
    }
    display();

    tradiilist scratch, right, left;
    scratch.extractradiilistfromomalist2(oma.omalist, &right, &left, true);
    righteye = right.readcount() > 10;
    lefteye = left.readcount() > 10;
    // A job rimless on one eye only (FTYP 3 on that eye, another type on the other) takes holes on that
    // eye only.
    const trimlesseyes rimless = rimlesseyes(oma.findvalue(QStringLiteral("FTYP")));
    const bool rightrimless = rimless.right;
    const bool leftrimless = rimless.left;
    // A job with no shape at all keeps the holes it is given for either eye.
    const bool noshape = !righteye && !lefteye;
    rightholes = (righteye || noshape) && (rightrimless || !leftrimless);
    leftholes = (lefteye || noshape) && (leftrimless || !rightrimless);
    reach.take(right, left);
    readreach = reach;
    // The picture shows the eye that takes the holes.
    if (right.readcount() > 10 && (rightholes || !leftholes)) {
        shape = right;
        shapeisleft = false;
        shapeshown = true;
    } else if (left.readcount() > 10) {
        shape = left;
        shapeisleft = true;
        shapeshown = true;
    }
    if (shapeshown) {
        // Drawn with its box centre at the picture's centre, where the holes are measured from.
        shape.centreshape();
        shape.drawdrilllist = workdrilllines;
        shape.drilleye = shapeisleft ? QLatin1Char('L') : QLatin1Char('R');
    }
    return true;
}

void tdrilledit::fillrow(tdrillrow &row, const drilllinedefn &hole) const
{
    row.clear();
    row.eye = QString(hole.eyecode);
    row.startx = hundredthstostr(hole.startx);
    row.starty = hundredthstostr(hole.starty);
    row.endx = hundredthstostr(hole.endx);
    row.endy = hundredthstostr(hole.endy);
    row.diameter = hundredthstostr(hole.diameter);
    row.depth = hundredthstostr(hole.depth);
    if (kind == tkind::drille) {
        row.ref = hole.reflocation;
        row.feature = hole.feature;
        row.anglemode = hole.anglemode.isNull() ? QString() : QString(hole.anglemode);
        // The line's degrees, as two-decimal hundredths: "5" shows 5.00, "0.50" shows 0.50.
        row.latangle = hundredthstostr(hole.latanglehundredths());
        row.vertangle = hundredthstostr(hole.vertanglehundredths());
    }
    row.hassource = true;
    row.source = hole;
}

void tdrilledit::display()
{
    for (tdrillrow &row : rows)
        row.clear();
    hiddenlines.clear();
    size_t next = 0;
    for (const QString &line : workdrilllines) {
        drilllinedefn hole;
        hole.decodedrill(line);
        if (!showneye(hole.eyecode) || next >= rows.size()) {
            hiddenlines << line;
            continue;
        }
        fillrow(rows[next], hole);
        rows[next++].sourceline = line;
    }
}

// ---- Building -------------------------------------------------------------------------------------------

// A row whose every field still reads as it was shown from its line.
bool tdrilledit::shownasread(const tdrillrow &row) const
{
    return !row.sourceline.isEmpty() && ascame(row);
}

// A row whose every field still reads as it was shown from the hole it came with, read or pasted.
bool tdrilledit::ascame(const tdrillrow &row) const
{
    if (!row.hassource)
        return false;
    tdrillrow shown;
    fillrow(shown, row.source);
    const bool same = shown.eye == row.eye && shown.startx == row.startx && shown.starty == row.starty &&
                      shown.endx == row.endx && shown.endy == row.endy && shown.diameter == row.diameter &&
                      shown.depth == row.depth;
    // Simple mode gives its eye to the holes put or changed; one left as read stays as read.
    if (!same || kind == tkind::drill)
        return same;
    return shown.ref == row.ref && shown.feature == row.feature && shown.anglemode == row.anglemode &&
           shown.latangle == row.latangle && shown.vertangle == row.vertangle;
}

bool tdrilledit::buildrow(const tdrillrow &row, drilllinedefn &hole) const
{
    if (row.startx.isEmpty() || row.eye.trimmed().isEmpty())
        return false;
    // A row read from a line keeps what that line holds beyond the row's fields.
    hole = row.hassource ? row.source : drilllinedefn();
    if (!row.hassource)
        hole.clear();
    // The fields the user left as shown keep the form the line gave them: an end point left out stays
    // out, an empty depth stays empty.
    tdrillrow shown;
    if (row.hassource)
        fillrow(shown, row.source);
    // A plain hole (its end at its start) whose end fields were left as shown, or moved only along with
    // its start by the arrows, stays a plain hole: its end follows its start, so that a start typed or
    // moved moves the whole hole, never makes a slot. Only an End field typed makes one.
    const bool endkept = row.hassource && addhundredths(shown.endx, row.movedx) == row.endx &&
                         addhundredths(shown.endy, row.movedy) == row.endy;
    const bool plain =
        row.hassource && row.source.endx == row.source.startx && row.source.endy == row.source.starty;
    hole.startx = strtohundredths(row.startx);
    hole.starty = strtohundredths(row.starty);
    hole.endx = endkept && plain ? hole.startx : strtohundredths(row.endx);
    hole.endy = endkept && plain ? hole.starty : strtohundredths(row.endy);
    hole.nullend = endkept && plain && row.source.nullend;
    // End fields left empty put the end at the start. A start at x 0 takes no defaults when it is read
    // again, so the end is given there: else the hole would read back as a slot to the lens centre.
    if (hole.startx == 0) {
        if (row.endx.trimmed().isEmpty() && !(endkept && plain))
            hole.endx = hole.startx;
        if (row.endy.trimmed().isEmpty() && !(endkept && plain))
            hole.endy = hole.starty;
    }
    hole.diameter = strtohundredths(row.diameter);
    hole.depth = strtohundredths(row.depth);
    hole.nulldepth =
        row.hassource && row.source.nulldepth && (row.depth.trimmed().isEmpty() || row.depth == shown.depth);
    if (kind == tkind::drill) {
        hole.eyecode = simpledrill ? simpleeye() : firstof(row.eye);
        if (hole.tagstr != QLatin1String("DRILLE"))
            hole.tagstr = QStringLiteral("DRILL");
    } else {
        hole.eyecode = firstof(row.eye);
        hole.reflocation = row.ref;
        hole.feature = row.feature.trimmed().left(1);
        QChar mode = firstof(row.anglemode);
        if (mode != QLatin1Char('A') && mode != QLatin1Char('B') && mode != QLatin1Char('F'))
            mode = QLatin1Char('F');
        hole.anglemode = mode;
        // Held as hundredths and written as degrees with two decimals, so a typed 0.50 reads back as
        // 0.50 and is never the "50" a reader takes for 50 degrees.
        hole.alwaysini2 = true;
        hole.latangle = strtohundredths(row.latangle);
        hole.vertangle = strtohundredths(row.vertangle);
        hole.tagstr = QStringLiteral("DRILLE");
    }
    return true;
}

QStringList tdrilledit::buildlines(bool checkticked, QList<tbuiltline> *built) const
{
    QList<tbuiltline> made;
    for (int r = 0; r < rowcount; ++r) {
        const tdrillrow &row = rows[size_t(r)];
        if (checkticked && !row.ticked)
            continue;
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        // A hole the user did not touch is written as it stood.
        const bool asread = shownasread(row);
        made << tbuiltline{asread ? row.sourceline : hole.encodedrill(), r, false, !asread};
    }
    if (!checkticked)
        for (const QString &line : hiddenlines)
            made << tbuiltline{line, -1, false, false};
    mirrorlines(made);
    if (!checkticked)
        dropmissingeye(made);
    QStringList lines;
    for (const tbuiltline &b : std::as_const(made))
        lines << b.line;
    if (built)
        *built = made;
    return lines;
}

// The first line's eye is carried to the other eye, each of its holes once. A hole of the other eye
// that is the mirror image of one of the first line's eye is that hole's copy, however it came (read,
// typed, clicked, pasted): it is not added a second time, and it is no hole of that eye's own. While
// the other eye has no holes of its own, every hole of the first line's eye is mirrored to it, the
// copies after the holes they mirror. Once it holds holes of its own, they stay as they are: a hole the
// user put for the first line's eye is mirrored to it all the same, and a hole the user changed there
// takes along the other eye's hole that was its mirror image as it came: as read for a hole read, and
// the line pasted with it, still as pasted, for a hole pasted with Load.
void tdrilledit::mirrorlines(QList<tbuiltline> &lines) const
{
    if (lines.isEmpty())
        return;
    const auto rowof = [&](qsizetype i) -> const tdrillrow * {
        return lines.at(i).row >= 0 && !lines.at(i).mirrored ? &rows[size_t(lines.at(i).row)] : nullptr;
    };
    QList<drilllinedefn> holes(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        holes[i].decodedrill(lines.at(i).line);
    // A hole of the first eye whose eye the user changed takes along the other eye's line that was its
    // copy as it came (as read for a hole read, the line pasted as its image, still as pasted, for a hole
    // pasted with Load), as deleting it does: a hole for both eyes is drilled on the other lens itself,
    // and a hole given the other eye leaves this lens, so the copy would be a second hole there, or one
    // the user moved away. The first eye here is the one the first line came with, so that a first row
    // given another eye takes its copy along too; a first hole the user put came with no copy.
    const tdrillrow *first = rowof(0);
    const QChar came = first && first->hassource ? first->source.eyecode : holes.first().eyecode;
    if (came == QLatin1Char('R') || came == QLatin1Char('L')) {
        const QChar cameother = came == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
        QList<bool> gone(lines.size(), false);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const tdrillrow *row = rowof(i);
            if (!row || !lines.at(i).typed || !row->hassource || row->source.eyecode != came ||
                holes.at(i).eyecode == came)
                continue;
            const bool pasted = row->sourceline.isEmpty();
            drilllinedefn was = row->source;
            was.mirror();
            for (qsizetype j = 0; j < lines.size(); ++j) {
                if (gone.at(j) || holes.at(j).eyecode != cameother || !samecopy(holes.at(j), was))
                    continue;
                const tdrillrow *copy = rowof(j);
                if (pasted ? !(copy && copy != row && copy->sourceline.isEmpty() && ascame(*copy))
                           : lines.at(j).typed)
                    continue;
                gone[j] = true;
                break;
            }
        }
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (gone.at(i)) {
                lines.removeAt(i);
                holes.removeAt(i);
            }
    }
    const qsizetype count = lines.size();
    const QChar source = holes.first().eyecode;
    if (source != QLatin1Char('R') && source != QLatin1Char('L'))
        return;
    const QChar other = source == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
    QList<qsizetype> partner(count, -1);
    QList<bool> paired(count, false);
    // A hole changed since it came first takes the other eye's line that was its copy as it came: the
    // line as read for a hole read, the line pasted as its image (still as pasted) for a hole pasted
    // with Load. That line follows it, whatever other hole now lies where the copy is.
    QList<bool> follows(count, false);
    for (qsizetype i = 0; i < count; ++i) {
        const tdrillrow *row =
            lines.at(i).row >= 0 && !lines.at(i).mirrored ? &rows[size_t(lines.at(i).row)] : nullptr;
        if (holes.at(i).eyecode != source || !lines.at(i).typed || !row || !row->hassource || ascame(*row))
            continue;
        const bool pasted = row->sourceline.isEmpty();
        drilllinedefn was = row->source;
        was.mirror();
        for (qsizetype j = 0; j < count; ++j) {
            if (paired.at(j) || holes.at(j).eyecode != other || !samecopy(holes.at(j), was))
                continue;
            const tdrillrow *copy =
                lines.at(j).row >= 0 && !lines.at(j).mirrored ? &rows[size_t(lines.at(j).row)] : nullptr;
            if (pasted ? !(copy && copy->sourceline.isEmpty() && ascame(*copy)) : lines.at(j).typed)
                continue;
            paired[j] = true;
            partner[i] = j;
            follows[i] = true;
            break;
        }
    }
    // Every other hole of the first line's eye paired with a hole of the other eye that is its mirror
    // image, the holes as they came first: the line itself, else the hole as a row makes it (a DRILL
    // line read in the DRILLE editor is the image of a DRILLE row with angle mode F).
    for (const bool typed : {false, true})
        for (qsizetype i = 0; i < count; ++i) {
            if (holes.at(i).eyecode != source || partner.at(i) >= 0 || lines.at(i).typed != typed)
                continue;
            drilllinedefn image = holes.at(i);
            image.mirror();
            const drilllinedefn made = asrow(image);
            for (const bool asmade : {false, true})
                for (qsizetype j = 0; j < count && partner.at(i) < 0; ++j) {
                    if (paired.at(j) || holes.at(j).eyecode != other ||
                        !(asmade ? samecopy(asrow(holes.at(j)), made) : samecopy(holes.at(j), image)))
                        continue;
                    paired[j] = true;
                    partner[i] = j;
                }
        }
    // A copy that follows its changed hole is changed where it stands, as a hole of the other eye's own
    // keeps its place. It is still a copy: the other eye holds holes of its own only when one of its
    // lines mirrors no hole of the first eye.
    bool ownheld = false;
    bool otherheld = false;
    bool anytyped = false;
    for (qsizetype i = 0; i < count; ++i) {
        ownheld = ownheld || (holes.at(i).eyecode == other && !paired.at(i));
        otherheld = otherheld || follows.at(i);
        anytyped = anytyped || lines.at(i).typed;
    }
    otherheld = otherheld || ownheld;

    if (!otherheld) {
        // Lines left as they were read keep their places; once a hole was put or changed, the copies
        // follow the holes they mirror, in their order.
        QList<tbuiltline> kept;
        QList<tbuiltline> images;
        for (qsizetype i = 0; i < count; ++i) {
            if (!(paired.at(i) && anytyped))
                kept << lines.at(i);
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (holes.at(i).eyecode != source)
                continue;
            const qsizetype j = partner.at(i);
            if (j >= 0 && !anytyped)
                continue;
            if (j >= 0 && !lines.at(j).typed) {
                images << lines.at(j);
                continue;
            }
            drilllinedefn image = holes.at(i);
            image.mirror();
            images << tbuiltline{image.encodedrill(), lines.at(i).row, true, lines.at(i).typed};
        }
        lines = kept + images;
        return;
    }

    for (qsizetype i = 0; i < count; ++i) {
        const tbuiltline from = lines.at(i);
        drilllinedefn hole = holes.at(i);
        if (hole.eyecode != source)
            continue;
        if (follows.at(i)) {
            hole.mirror();
            lines[partner.at(i)] = tbuiltline{hole.encodedrill(), from.row, true, true};
            continue;
        }
        // While the other eye holds nothing but copies, every hole of the first eye gets one. Once it
        // holds holes of its own, a hole read without a copy gets none; a hole put, or pasted without
        // its image, gets one.
        if (partner.at(i) >= 0 || (ownheld && !from.typed))
            continue;
        const tdrillrow *row = ownheld && from.row >= 0 ? &rows[size_t(from.row)] : nullptr;
        if (row && row->hassource && !row->sourceline.isEmpty())
            continue;
        // A hole pasted with its image is as one read with its copy: the image it came with, changed
        // since and taken by no other hole, is the other eye's hole as the user put it, and the pasted
        // hole gets no second one.
        if (row && row->hassource) {
            drilllinedefn was = asrow(row->source);
            was.mirror();
            qsizetype image = -1;
            for (qsizetype j = 0; j < count && image < 0; ++j) {
                const tdrillrow *copy =
                    lines.at(j).row >= 0 && !lines.at(j).mirrored ? &rows[size_t(lines.at(j).row)] : nullptr;
                if (!paired.at(j) && holes.at(j).eyecode == other && copy && copy != row && copy->hassource &&
                    copy->sourceline.isEmpty() && samecopy(asrow(copy->source), was))
                    image = j;
            }
            if (image >= 0) {
                paired[image] = true;
                continue;
            }
            // Its image deleted or merged into a slot is gone, as a read hole's copy is.
            if (row->imagepasted)
                continue;
        }
        hole.mirror();
        lines << tbuiltline{hole.encodedrill(), from.row, true, from.typed};
    }
}

// A job of one eye gets no holes for the eye it lacks (neither mirrored nor typed); an eye whose lens is
// not rimless gets none but those it held as read.
void tdrilledit::dropmissingeye(QList<tbuiltline> &lines) const
{
    const bool oneeye = righteye != lefteye;
    lines.removeIf([&](const tbuiltline &b) {
        drilllinedefn hole;
        hole.decodedrill(b.line);
        const bool right = hole.eyecode == QLatin1Char('R');
        const bool left = hole.eyecode == QLatin1Char('L');
        if (oneeye && ((right && !righteye) || (left && !lefteye)))
            return true;
        return (b.mirrored || b.typed) && ((right && !rightholes) || (left && !leftholes));
    });
}

bool tdrilledit::writelines(const QString &path, const QStringList &lines, bool needread)
{
    tomafileobj oma;
    if (oma.readomafile(path))
        oma.omastrtolist();
    else if (needread)
        return false;
    const QStringList before = oma.omalist;
    oma.loaddrilllines(lines);
    // Holes written anew are not the holes that went to a laboratory.
    if (oma.omalist != before)
        dropstaleuploadstamp(oma.omalist);
    oma.listtoomastr();
    return oma.writeomafile(path);
}

// In simple mode every hole is for both eyes, or for the one eye of a job that takes holes on one.
QChar tdrilledit::simpleeye() const
{
    if (rightholes != leftholes)
        return rightholes ? QLatin1Char('R') : QLatin1Char('L');
    return QLatin1Char('B');
}

QString tdrilledit::rowtypo(const tdrillrow &row) const
{
    struct field {
        const QString *text;
        tvaluekind kind;
        const char *caption;
        bool emptyallowed;
    };
    const field fields[] = {{&row.startx, tvaluekind::holecoord, "Start X", false},
                            {&row.starty, tvaluekind::holecoord, "Start Y", false},
                            {&row.endx, tvaluekind::holecoord, "End X", true},
                            {&row.endy, tvaluekind::holecoord, "End Y", true},
                            {&row.diameter, tvaluekind::diameter, "Diameter", true},
                            {&row.depth, tvaluekind::depth, "Depth", true},
                            {&row.latangle, tvaluekind::angle, "Lat Angle", true},
                            {&row.vertangle, tvaluekind::angle, "Vert Angle", true}};
    // A row left empty holds no hole and no typo.
    bool typed = false;
    for (const field &f : fields)
        typed = typed || !f.text->trimmed().isEmpty();
    if (!typed)
        return {};
    for (const field &f : fields) {
        if (kind == tkind::drill && (f.text == &row.latangle || f.text == &row.vertangle))
            continue;
        // The lens check below judges where a hole may lie, a diameter of 0 or less and an angle past a
        // full turn; here a typo, a number past any lens (a metre either way), a diameter or a depth
        // beyond its kind's range is refused.
        const tvaluerange own = valuerange(f.kind);
        const tvaluerange range = f.kind == tvaluekind::depth      ? own
                                  : f.kind == tvaluekind::diameter ? tvaluerange{-100000, own.highest}
                                                                   : tvaluerange{-100000, 100000};
        const ttypedvalue value =
            readtypedvalue(f.kind, range, QString::fromLatin1(f.caption), *f.text, f.emptyallowed);
        if (!value.accepted)
            return value.message;
    }
    return {};
}

// A hole's fault named by the row's field that holds it.
QString tdrilledit::rowfault(const tdrillrow &row, const drilllinedefn &hole,
                             const tlensreach::toutside &where) const
{
    if (where.point == 4) {
        return row.diameter.trimmed().isEmpty()
                   ? programmessage(QStringLiteral("the Diameter must be more than %1 (none given)."))
                         .arg(hundredthstostr(0))
                   : programmessage(QStringLiteral("the Diameter must be more than %1 (%2 given)."))
                         .arg(hundredthstostr(0), row.diameter.trimmed());
    }
    if (where.point == 6)
        return programmessage(QStringLiteral("Ref Loc %1 %2")).arg(hole.reflocation, where.why);
    const char *captions[] = {"Start X", "Start Y", "End X", "End Y", "Diameter", "Depth"};
    const QString *texts[] = {&row.startx, &row.starty, &row.endx, &row.endy, &row.diameter, &row.depth};
    const int values[] = {hole.startx, hole.starty, hole.endx, hole.endy, hole.diameter, hole.depth};
    QString text = texts[where.point]->trimmed();
    if (text.isEmpty())
        text = hundredthstostr(values[where.point]);
    return QString::fromLatin1(captions[where.point]) + QLatin1Char(' ') + text + QLatin1Char(' ') +
           where.why;
}

// What a row holds that its line would not keep: a typo, fields without a Start X, a Start X without an
// eye. Named in any row that holds one, whether or not the row makes a hole; a row left as read shows
// what the job holds.
QString tdrilledit::unbuiltrow(const tdrillrow &row) const
{
    if (shownasread(row))
        return {};
    const QString typo = rowtypo(row);
    if (!typo.isEmpty())
        return typo;
    const bool filled = !(row.starty + row.endx + row.endy + row.diameter + row.depth).trimmed().isEmpty();
    if (row.startx.trimmed().isEmpty() && filled)
        return programmessage(QStringLiteral("give its Start X, or empty the row."));
    if (!row.startx.isEmpty() && !simpledrill && !showneye(firstof(row.eye)))
        return programmessage(QStringLiteral("choose its eye: B, R or L."));
    return {};
}

// The end a row means (an End field left empty is the start's) when its line cannot hold it, named by
// the field; empty when the line reads back with that end.
QString tdrilledit::lostend(const tdrillrow &row, const drilllinedefn &hole) const
{
    drilllinedefn meant = hole;
    if (row.endx.trimmed().isEmpty())
        meant.endx = meant.startx;
    if (row.endy.trimmed().isEmpty())
        meant.endy = meant.starty;
    const QChar lost = meant.lostend();
    if (lost.isNull())
        return {};
    if (lost == QLatin1Char('x'))
        return programmessage(QStringLiteral("End X %1 cannot be written with Start X %2: a hole's line "
                                             "reads an end at 0.00 as its start's, so this slot would "
                                             "become another."))
            .arg(hundredthstostr(meant.endx), hundredthstostr(meant.startx));
    return programmessage(QStringLiteral("End Y %1 cannot be written with Start X %2 and Start Y %3: a "
                                         "hole's line reads an end at 0.00 as its start's, so this slot "
                                         "would become another."))
        .arg(hundredthstostr(meant.endy), hundredthstostr(meant.startx), hundredthstostr(meant.starty));
}

QString tdrilledit::checkrows(bool checkticked) const
{
    QList<tbuiltline> built;
    buildlines(checkticked, &built);
    for (int r = 0; r < rowcount; ++r) {
        const tdrillrow &row = rows[size_t(r)];
        if (checkticked && !row.ticked)
            continue;
        const QString rowname = programmessage(QStringLiteral("Row %1: ")).arg(r + 1);
        const bool typed = !shownasread(row);
        const QString unbuilt = unbuiltrow(row);
        if (!unbuilt.isEmpty())
            return rowname + unbuilt;
        // A row the user typed or changed is written only as a hole of an eye that takes holes.
        if (typed && !row.startx.isEmpty() && !simpledrill) {
            const QChar eye = firstof(row.eye);
            const QChar only = rightholes ? QLatin1Char('R') : QLatin1Char('L');
            if (readok && rightholes != leftholes && eye != only) {
                if (righteye != lefteye)
                    return rowname + (righteye
                                          ? programmessage(QStringLiteral(
                                                "this job has only the right eye: give the hole the eye R."))
                                          : programmessage(QStringLiteral(
                                                "this job has only the left eye: give the hole the eye L.")));
                return rowname +
                       (rightholes
                            ? programmessage(QStringLiteral(
                                  "the left lens of this job is not rimless: give the hole the eye R."))
                            : programmessage(QStringLiteral(
                                  "the right lens of this job is not rimless: give the hole the eye L.")));
            }
        }
        if (typed && kind == tkind::drille && !row.startx.isEmpty()) {
            const QString feature = row.feature.trimmed();
            tdrillrow shown;
            if (row.hassource)
                fillrow(shown, row.source);
            const bool asread = row.hassource && shown.feature == row.feature;
            if (!feature.isEmpty() && !asread && !featureallowed(feature))
                return rowname +
                       programmessage(QStringLiteral("Feature %1 cannot be written: a feature is one "
                                                     "letter, digit or sign of the job file's "
                                                     "characters, not ; \" or =."))
                           .arg(feature);
        }
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        // A hole as read is named only when the lens changed under it; one put or changed is judged.
        if (typed) {
            const QString lost = lostend(row, hole);
            if (!lost.isEmpty())
                return rowname + lost;
        }
        const tlensreach::toutside where =
            typed ? reach.outside(hole) : reach.outsideunlessasread(hole, row.source, readreach);
        if (where.found())
            return rowname + rowfault(row, hole, where);
        if (typed && kind == tkind::drille) {
            for (const auto &[caption, text] :
                 {std::pair{"Lat Angle", &row.latangle}, std::pair{"Vert Angle", &row.vertangle}}) {
                if (std::abs(qint64(strtohundredths(*text))) > fullturn)
                    return rowname +
                           programmessage(
                               QStringLiteral("%1 %2 is past a full turn: at most %3 degrees either way."))
                               .arg(QString::fromLatin1(caption), text->trimmed(), hundredthstostr(fullturn));
            }
        }
    }
    // The rows' mirror images for the other eye, and the lines not shown, on the lenses they go onto.
    for (const tbuiltline &b : std::as_const(built)) {
        if (b.row >= 0 && !b.mirrored)
            continue;
        drilllinedefn hole;
        hole.decodedrill(b.line);
        if (hole.diameter <= 0 || !showneye(hole.eyecode))
            continue;
        drilllinedefn origin = hole;
        if (b.row >= 0)
            origin = rows[size_t(b.row)].source;
        const tlensreach::toutside where =
            b.typed ? reach.outside(hole) : reach.outsideunlessasread(hole, origin, readreach);
        if (!where.found())
            continue;
        if (b.row < 0)
            return programmessage(QStringLiteral("The hole %1 %2")).arg(b.line, where.why);
        return programmessage(QStringLiteral("Row %1: ")).arg(b.row + 1) +
               (hole.eyecode == QLatin1Char('L')
                    ? programmessage(QStringLiteral("its mirror image for the left eye %1"))
                    : programmessage(QStringLiteral("its mirror image for the right eye %1")))
                   .arg(where.why);
    }
    return {};
}

tdrilledit::twrite tdrilledit::apply(bool force)
{
    refusal.clear();
    if (filename.isEmpty())
        return twrite::notread;
    if (!readok)
        return twrite::notread;
    refusal = checkrows(false);
    if (!refusal.isEmpty())
        return twrite::refused;
    if (stamp.changed()) {
        if (!force)
            return twrite::changedondisk;
        // The rows go into the job as it is on disk now, onto its lens: they are judged there.
        tomafileobj now;
        if (now.readomafile(filename)) {
            now.omastrtolist();
            reach.takerecords(now.omalist);
        }
        refusal = checkrows(false);
        reach = readreach;
        if (!refusal.isEmpty()) {
            refusal += QLatin1Char('\n') +
                       programmessage(QStringLiteral("The job was changed on disk since it was opened: its "
                                                     "holes were judged on its lens as it is now."));
            return twrite::refused;
        }
    }
    QList<tbuiltline> built;
    const QStringList lines = buildlines(false, &built);
    workdrilllines = lines;
    if (!writelines(filename, lines, true))
        return twrite::failed;
    drillupdated = true;
    // Reading the job again fills the rows afresh; a ticked hole stays ticked in the row it lands in,
    // so a second arrow moves it again.
    QStringList ticked;
    for (const tbuiltline &b : std::as_const(built))
        if (b.row >= 0 && !b.mirrored && rows[size_t(b.row)].ticked)
            ticked << b.line;
    load();
    for (tdrillrow &row : rows) {
        const qsizetype at = row.hassource ? ticked.indexOf(row.sourceline) : -1;
        if (at >= 0) {
            row.ticked = true;
            ticked.removeAt(at);
        }
    }
    return twrite::written;
}

tdrilledit::twrite tdrilledit::reload()
{
    if (filename.isEmpty() || !readok)
        return twrite::notread;
    if (stamp.changed())
        return twrite::changedondisk;
    if (!writelines(filename, savedrilllines, true))
        return twrite::failed;
    stamp.take(filename);
    const twrite result = apply(true);
    if (kind == tkind::drille)
        drillupdated = false;
    return result;
}

// ---- Row actions ----------------------------------------------------------------------------------------

bool tdrilledit::addclick(int x, int y, int w, int h)
{
    if (w <= 0)
        return false;
    const double px = x - w / 2;
    const double py = h / 2 - y;
    const int startx = static_cast<int>(std::nearbyint(px / w * grid));
    const int starty = static_cast<int>(std::nearbyint(py / w * grid));
    QString diameter = QStringLiteral("1.40");
    for (int i = 0; i < 8; ++i) {
        if (!rows[size_t(i)].diameter.isEmpty()) {
            diameter = rows[size_t(i)].diameter;
            break;
        }
    }
    for (tdrillrow &row : rows) {
        if (!row.startx.isEmpty())
            continue;
        row.clear();
        // A job that takes holes on one eye shows that eye: a hole for both would be drilled mirrored
        // on the other.
        if (shapeshown && rightholes != leftholes)
            row.eye = leftholes ? QStringLiteral("L") : QStringLiteral("R");
        else
            row.eye = QStringLiteral("B");
        if (kind == tkind::drille)
            row.ref = QStringLiteral("C");
        row.startx = hundredthstostr(startx);
        row.starty = hundredthstostr(starty);
        row.diameter = diameter;
        return true;
    }
    return false;
}

int tdrilledit::tickedcount() const
{
    int n = 0;
    for (const tdrillrow &row : rows)
        n += row.ticked ? 1 : 0;
    return n;
}

void tdrilledit::untick()
{
    for (tdrillrow &row : rows)
        row.ticked = false;
}

QString tdrilledit::makeslot()
{
    tdrillrow *first = nullptr;
    for (tdrillrow &row : rows) {
        if (!row.ticked)
            continue;
        if (!first) {
            first = &row;
            continue;
        }
        tdrillrow slot = *first;
        drilllinedefn a, b;
        const bool built = buildrow(*first, a) && buildrow(row, b);
        // The two holes lie on one lens, or the slot would run between places on two lenses (a right
        // hole and the left one that mirrors it give a slot across the whole lens).
        if (built && a.eyecode != b.eyecode)
            return programmessage(QStringLiteral("Row %1 holds a hole for the eye %2 and row %3 one for "
                                                 "the eye %4: a slot joins two holes for the same eye. No "
                                                 "slot was made."))
                .arg(QString::number(first - rows.data() + 1), QString(a.eyecode),
                     QString::number(&row - rows.data() + 1), QString(b.eyecode));
        if (built && !sameframe(a.reflocation, b.reflocation)) {
            // The end is given in the first hole's reference location: the second hole's place on the
            // lens of the first hole's eye, measured from there.
            const tlensoutline &lens =
                a.eyecode == QLatin1Char('L') || !reach.right.known() ? reach.left : reach.right;
            QPointF start, end;
            int x = 0, y = 0;
            if (!lens.place(b, start, end) || !lens.express(a.reflocation, a.eyecode, start, x, y))
                return programmessage(
                           QStringLiteral("The second hole (reference %1) cannot be given from the "
                                          "first hole's reference %2 on this lens: no slot was "
                                          "made."))
                    .arg(b.reflocation, a.reflocation);
            slot.endx = hundredthstostr(x);
            slot.endy = hundredthstostr(y);
        } else {
            slot.endx = row.startx;
            slot.endy = row.starty;
        }
        drilllinedefn made;
        if (buildrow(slot, made)) {
            const QString lost = lostend(slot, made);
            if (!lost.isEmpty())
                return programmessage(QStringLiteral("Row %1: ")).arg(first - rows.data() + 1) + lost +
                       QLatin1Char(' ') + programmessage(QStringLiteral("No slot was made."));
        }
        // The second hole is now the slot's end: its row is emptied, so it is no hole of its own, and
        // the other eye's copy of it goes too.
        dropcopyof(size_t(&row - rows.data()));
        *first = slot;
        row.clear();
        row.ticked = true;
        break;
    }
    return {};
}

bool tdrilledit::splitslot()
{
    for (size_t i = 0; i < rows.size(); ++i) {
        tdrillrow &slot = rows[i];
        if (!slot.ticked || (slot.startx == slot.endx && slot.starty == slot.endy))
            continue;
        // The end goes into a free row, after the slot when one is free there: a row holding a hole
        // keeps it.
        std::optional<size_t> free;
        for (size_t k = 1; k < rows.size() && !free; ++k) {
            const size_t j = (i + k) % rows.size();
            if (rows[j].startx.trimmed().isEmpty() && rows[j].eye.trimmed().isEmpty() && !rows[j].ticked &&
                (rows[j].starty + rows[j].endx + rows[j].endy + rows[j].diameter + rows[j].depth)
                    .trimmed()
                    .isEmpty())
                free = j;
        }
        if (!free)
            return false;
        tdrillrow &target = rows[*free];
        target = slot;
        target.ticked = false;
        target.hassource = false;
        target.sourceline.clear();
        target.startx = target.endx = slot.endx;
        target.starty = target.endy = slot.endy;
        slot.endx = slot.startx;
        slot.endy = slot.starty;
        return true;
    }
    return true;
}

QString tdrilledit::moveby(int ax, int ay)
{
    std::array<tdrillrow, rowcount> moved = rows;
    for (size_t r = 0; r < moved.size(); ++r) {
        tdrillrow &row = moved[r];
        if (!row.ticked || row.eye.trimmed().isEmpty())
            continue;
        if (ax != 0) {
            row.startx = addhundredths(row.startx, ax);
            row.endx = addhundredths(row.endx, ax);
        }
        if (ay != 0) {
            row.starty = addhundredths(row.starty, ay);
            row.endy = addhundredths(row.endy, ay);
        }
        row.movedx += ax;
        row.movedy += ay;
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        const QString lost = lostend(row, hole);
        if (!lost.isEmpty())
            return programmessage(QStringLiteral("Row %1: ")).arg(r + 1) + lost + QLatin1Char(' ') +
                   programmessage(QStringLiteral("Nothing was moved."));
    }
    rows = moved;
    return {};
}

void tdrilledit::deleterow(int row)
{
    if (row >= 0 && row < rowcount) {
        dropcopyof(size_t(row));
        const bool ticked = rows[size_t(row)].ticked;
        rows[size_t(row)].clear();
        rows[size_t(row)].ticked = ticked;
    }
    // The picture shows the holes as the rows now make them.
    if (shapeshown)
        shape.drawdrilllist = buildlines(false);
}

// A hole as a row shown from it makes it (a DRILLE row gives every hole an angle mode), so that it
// compares with the rows' holes.
drilllinedefn tdrilledit::asrow(const drilllinedefn &line) const
{
    tdrillrow shown;
    fillrow(shown, line);
    drilllinedefn made;
    return buildrow(shown, made) ? made : line;
}

// The eye the first line the rows make came with (read or pasted), else its eye: the eye whose holes
// take their copies along (see mirrorlines), also once the first row was given another eye.
QChar tdrilledit::firsteye() const
{
    for (const tdrillrow &row : rows) {
        drilllinedefn hole;
        if (buildrow(row, hole))
            return row.hassource ? row.source.eyecode : hole.eyecode;
    }
    return {};
}

void tdrilledit::dropcopyof(size_t r)
{
    const QChar source = firsteye();
    if (source != QLatin1Char('R') && source != QLatin1Char('L'))
        return;
    const QChar other = source == QLatin1Char('R') ? QLatin1Char('L') : QLatin1Char('R');
    const tdrillrow &gone = rows[r];
    const auto matches = [&](const drilllinedefn &h, const QList<drilllinedefn> &images) {
        return h.eyecode == other && std::any_of(images.cbegin(), images.cend(), [&](const drilllinedefn &i) {
                   return samecopy(h, i) || samecopy(asrow(h), i);
               });
    };
    // Whether a line of the other eye (a row's, or a line not shown when holder is null) is the copy a
    // row came with: the line as read for a hole read, the line pasted as its image for a hole pasted
    // (see mirrorlines).
    const auto copyascame = [&](const tdrillrow &by, const drilllinedefn &h, const tdrillrow *holder) {
        if (!by.hassource || by.source.eyecode != source)
            return false;
        drilllinedefn was = asrow(by.source);
        was.mirror();
        if (!matches(h, {was}))
            return false;
        if (by.sourceline.isEmpty())
            return holder && holder->hassource && holder->sourceline.isEmpty() && ascame(*holder);
        return !holder || shownasread(*holder);
    };
    // The lines of the other eye, rows' (0 to 11) and lines not shown (12 on), each taken by at most
    // one row as the copy it came with: the rows changed since first, then those left as they came, in
    // the rows' order, as mirrorlines takes them. Each hole keeps the copy it came with: the row emptied
    // takes no other hole's.
    const qsizetype total = qsizetype(rows.size()) + hiddenlines.size();
    QList<drilllinedefn> lines(total);
    QList<bool> present(total, false);
    for (size_t k = 0; k < rows.size(); ++k)
        present[qsizetype(k)] = k != r && buildrow(rows[k], lines[qsizetype(k)]);
    for (qsizetype i = 0; i < hiddenlines.size(); ++i) {
        lines[qsizetype(rows.size()) + i].decodedrill(hiddenlines.at(i));
        present[qsizetype(rows.size()) + i] = true;
    }
    const auto holder = [&](qsizetype at) {
        return at < qsizetype(rows.size()) ? &rows[size_t(at)] : nullptr;
    };
    QList<qsizetype> owner(total, -1);
    for (const bool changed : {true, false})
        for (size_t m = 0; m < rows.size(); ++m) {
            if (ascame(rows[m]) == changed)
                continue;
            for (qsizetype at = 0; at < total; ++at)
                if (present.at(at) && owner.at(at) < 0 && copyascame(rows[m], lines.at(at), holder(at))) {
                    owner[at] = qsizetype(m);
                    break;
                }
        }
    const auto drop = [&](qsizetype at) {
        if (at < qsizetype(rows.size())) {
            const bool ticked = rows[size_t(at)].ticked;
            rows[size_t(at)].clear();
            rows[size_t(at)].ticked = ticked;
        } else {
            hiddenlines.removeAt(at - qsizetype(rows.size()));
        }
    };
    // A hole's copy is the one it came with; else its copy is the mirror image of the hole as the row
    // holds it, or as it came into the row, that no other hole came with.
    const qsizetype own = owner.indexOf(qsizetype(r));
    if (own >= 0) {
        drop(own);
        return;
    }
    QList<drilllinedefn> images;
    drilllinedefn hole;
    if (buildrow(gone, hole) && hole.eyecode == source)
        images << hole;
    if (gone.hassource && gone.source.eyecode == source)
        images << asrow(gone.source);
    for (drilllinedefn &image : images)
        image.mirror();
    for (qsizetype at = 0; at < total; ++at)
        if (present.at(at) && owner.at(at) < 0 && matches(lines.at(at), images)) {
            drop(at);
            return;
        }
}

void tdrilledit::startxchanged(int row)
{
    if (simpledrill && row >= 0 && row < rowcount) {
        tdrillrow &r = rows[size_t(row)];
        r.eye = r.startx.isEmpty() ? QString() : QStringLiteral("B");
    }
}

QString tdrilledit::copyfilename() const
{
    return getlocalfolder() +
           (kind == tkind::drill ? QStringLiteral("Save_drill.txt") : QStringLiteral("Saved_drill.txt"));
}

bool tdrilledit::savecopy()
{
    refusal = checkrows(true);
    if (!refusal.isEmpty())
        return false;
    const QStringList lines = buildlines(true);
    QDir().mkpath(getlocalfolder());
    return writelines(copyfilename(), lines, false);
}

bool tdrilledit::loadcopy()
{
    refusal.clear();
    if (!QFileInfo::exists(copyfilename()))
        return false;
    // The rows close up before the pasted holes: a row holding what its hole would not keep is named,
    // and nothing is pasted.
    for (int r = 0; r < rowcount; ++r) {
        const tdrillrow &row = rows[size_t(r)];
        QString fault = unbuiltrow(row);
        drilllinedefn hole;
        if (fault.isEmpty() && !shownasread(row) && buildrow(row, hole))
            fault = lostend(row, hole);
        if (!fault.isEmpty()) {
            refusal = programmessage(QStringLiteral("Row %1: ")).arg(r + 1) + fault + QLatin1Char('\n') +
                      programmessage(QStringLiteral("Nothing was pasted."));
            return false;
        }
    }
    // The rows keep what they are, each with the hole it was read as, so that a row typed, moved or
    // made a slot still takes along the other eye's copy of that hole. They close up in their order;
    // the lines beyond the twelfth come next, as showing them again would place them, then the pasted
    // holes.
    std::array<tdrillrow, rowcount> placed;
    QStringList lines; // the line of each placed row
    size_t next = 0;
    for (const tdrillrow &row : rows) {
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        lines << (shownasread(row) ? row.sourceline : hole.encodedrill());
        placed[next++] = row;
    }
    QStringList stillhidden;
    for (const QString &line : std::as_const(hiddenlines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        if (!showneye(hole.eyecode) || next >= placed.size()) {
            stillhidden << line;
            continue;
        }
        fillrow(placed[next], hole);
        placed[next++].sourceline = line;
        lines << line;
    }
    // A job that takes holes on one eye only gets no mirror image for the other one: the copy's hole
    // for the eye that takes them is mirrored there again on Apply, and dropped from the eye that
    // takes none. Such a line waits until the copy is read (its hole may come after it).
    const auto takesnone = [&](QChar eye) {
        return readok && rightholes != leftholes &&
               ((eye == QLatin1Char('R') && !rightholes) || (eye == QLatin1Char('L') && !leftholes));
    };
    // Only drill records are pasted: any other line of the file would become a record of the job. A
    // pasted hole is judged as one typed, in its row: one no row can show is not pasted, and is named.
    // The file is never held whole: past the first few, the lines not pasted are only counted.
    QStringList refused;
    qint64 unnamed = 0;
    const auto refuse = [&](const QString &text) {
        if (refused.size() < rowcount)
            refused << text;
        else
            ++unnamed;
    };
    const QString nofreerow = programmessage(QStringLiteral("%1 was not pasted: no row is free to show it."));
    const QString heldalready =
        programmessage(QStringLiteral("%1 was not pasted: the rows hold that hole already."));
    qsizetype free = qsizetype(placed.size() - next);
    QStringList pasted, waiting;
    // The holes the rows hold, each as its line will read back: a second paste of the same copy would
    // drill each of them twice.
    QList<drilllinedefn> held;
    for (size_t r = 0; r < next; ++r) {
        drilllinedefn hole;
        if (buildrow(placed[r], hole))
            held << asrow(readback(hole));
    }
    const qsizetype heldbefore = held.size();
    const auto isheldin = [&](const drilllinedefn &hole, qsizetype count) {
        const drilllinedefn made = asrow(hole);
        return std::any_of(held.cbegin(), held.cbegin() + count,
                           [&](const drilllinedefn &h) { return samecopy(h, made); });
    };
    const auto isheld = [&](const drilllinedefn &hole) { return isheldin(hole, held.size()); };
    // A pair of the copy (a hole and its mirror image for the other eye) with either line held already
    // is left out whole, whichever line Save wrote first: pasted alone, the other line would pair with
    // the hole held, or double the copy the row holding it takes along. The images of the lines held,
    // each taking one line still to come; and whether each pasted line has its image pasted beside it.
    QList<drilllinedefn> heldimages;
    QList<bool> imagepasted;
    const auto imageof = [&](const drilllinedefn &hole) {
        drilllinedefn image = asrow(hole);
        image.mirror();
        return asrow(image);
    };
    const auto isheldimage = [&](const drilllinedefn &hole) {
        const drilllinedefn made = asrow(hole);
        const auto at = std::find_if(heldimages.cbegin(), heldimages.cend(),
                                     [&](const drilllinedefn &h) { return samecopy(h, made); });
        if (at == heldimages.cend())
            return false;
        heldimages.erase(at);
        return true;
    };
    // The pasted line, without an image yet, that is the image of hole.
    const auto pastedimage = [&](const drilllinedefn &hole) {
        const drilllinedefn image = imageof(hole);
        for (qsizetype k = 0; k < pasted.size(); ++k)
            if (!imagepasted.at(k) && samecopy(held.at(heldbefore + k), image))
                return k;
        return qsizetype(-1);
    };
    const auto paste = [&](const QString &line, const drilllinedefn &hole) {
        const bool oneeye = hole.eyecode == QLatin1Char('R') || hole.eyecode == QLatin1Char('L');
        const qsizetype k = oneeye ? pastedimage(hole) : -1;
        if (k >= 0)
            imagepasted[k] = true;
        pasted << line;
        imagepasted << (k >= 0);
        held << asrow(hole);
        --free;
    };
    // A line held already: its image pasted before it goes again, or one still to come is left out.
    const auto heldpair = [&](const drilllinedefn &hole) {
        if ((hole.eyecode != QLatin1Char('R') && hole.eyecode != QLatin1Char('L')) || isheldimage(hole))
            return;
        const qsizetype k = pastedimage(hole);
        if (k >= 0) {
            pasted.removeAt(k);
            imagepasted.removeAt(k);
            held.removeAt(heldbefore + k);
            ++free;
        } else if (heldimages.size() < rowcount) {
            heldimages << imageof(hole);
        }
    };
    const QString failure = readcopylines(copyfilename(), [&](const QString &line, bool toolong) {
        const QString label = line.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        if (!line.contains(QLatin1Char('=')) ||
            (label != QLatin1String("DRILL") && label != QLatin1String("DRILLE")))
            return;
        if (toolong) {
            refuse(programmessage(QStringLiteral("%1... was not pasted: the line is too long for a hole."))
                       .arg(line.trimmed().left(40)));
            return;
        }
        if (free <= 0 && refused.size() >= rowcount) {
            ++unnamed;
            return;
        }
        drilllinedefn hole;
        QString text = line.trimmed();
        hole.decodedrill(text);
        // A hole for both eyes, given as on the right eye, becomes the hole of the one eye that takes
        // holes: a hole for both would be refused there, and its image for the other eye is dropped.
        if (hole.eyecode == QLatin1Char('B') && readok && rightholes != leftholes) {
            if (leftholes)
                hole.mirror();
            hole.eyecode = leftholes ? QLatin1Char('L') : QLatin1Char('R');
            text = hole.encodedrill();
        }
        if (!showneye(hole.eyecode))
            refuse(programmessage(QStringLiteral("%1 was not pasted: its eye is not B, R or L."))
                       .arg(line.trimmed()));
        else if (takesnone(hole.eyecode) && waiting.size() < rowcount)
            waiting << text;
        else if (isheld(hole)) {
            refuse(heldalready.arg(line.trimmed()));
            heldpair(hole);
        } else if (isheldimage(hole))
            return;
        else if (free <= 0)
            refuse(nofreerow.arg(line.trimmed()));
        else
            paste(text, hole);
    });
    if (!failure.isEmpty()) {
        refusal = failure;
        return false;
    }
    // A waiting line that is the mirror image of a pasted hole goes, each pasted hole taking one; so
    // does the image of a hole the rows held before this Load (the copy loaded a second time). One of
    // its own is pasted, to be named on Apply. Only the copy's own pasted holes pair: the waiting
    // lines pasted here are all of the eye the job lacks.
    const qsizetype copypasted = pasted.size();
    QList<bool> mirrored(copypasted, false);
    for (const QString &line : std::as_const(waiting)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        bool image = false;
        for (qsizetype i = 0; i < copypasted && !image; ++i) {
            drilllinedefn from;
            from.decodedrill(pasted.at(i));
            from.mirror();
            image = !mirrored.at(i) && samecopy(hole, from);
            mirrored[i] = mirrored.at(i) || image;
        }
        if (!image) {
            drilllinedefn back = hole;
            back.mirror();
            image = isheldin(back, heldbefore);
        }
        if (image)
            continue;
        if (isheld(hole))
            refuse(heldalready.arg(line));
        else if (free <= 0)
            refuse(nofreerow.arg(line));
        else
            paste(line, hole);
    }
    for (qsizetype k = 0; k < pasted.size(); ++k) {
        drilllinedefn hole;
        hole.decodedrill(pasted.at(k));
        // A pasted hole is new to this job: it is judged as typed (its eye among them).
        fillrow(placed[next], hole);
        placed[next++].imagepasted = k < imagepasted.size() && imagepasted.at(k);
        lines << pasted.at(k);
    }
    if (unnamed > 0)
        refused << programmessage(QStringLiteral("%1 more holes of the copy were not pasted.")).arg(unnamed);
    refusal = refused.join(QLatin1Char('\n'));
    rows = placed;
    hiddenlines = stillhidden;
    workdrilllines = lines + stillhidden;
    // The picture shows the holes as the rows now make them.
    if (shapeshown)
        shape.drawdrilllist = buildlines(false);
    return true;
}
