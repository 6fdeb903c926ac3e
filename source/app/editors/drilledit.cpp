// The drill-hole editors' work on one job.

#include "app/editors/drilledit.h"

#include "app/typedvalue.h"
#include "app/uploadroutes.h"
#include "app/userconst.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "tracedata/omafile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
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
    reach.take(right, left);
    if (right.readcount() > 10) {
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
    if (!row.hassource || row.sourceline.isEmpty())
        return false;
    tdrillrow shown;
    fillrow(shown, row.source);
    const bool same = shown.eye == row.eye && shown.startx == row.startx && shown.starty == row.starty &&
                      shown.endx == row.endx && shown.endy == row.endy && shown.diameter == row.diameter &&
                      shown.depth == row.depth;
    if (!same || kind == tkind::drill)
        return same && !simpledrill;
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
    const bool placekept = row.hassource && shown.startx == row.startx && shown.starty == row.starty &&
                           shown.endx == row.endx && shown.endy == row.endy;
    hole.startx = strtohundredths(row.startx);
    hole.starty = strtohundredths(row.starty);
    hole.endx = strtohundredths(row.endx);
    hole.endy = strtohundredths(row.endy);
    hole.nullend = placekept && row.source.nullend;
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

QStringList tdrilledit::buildlines(bool checkticked) const
{
    tdrilllist list;
    for (const tdrillrow &row : rows) {
        if (checkticked && !row.ticked)
            continue;
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        // A hole the user did not touch is written as it stood.
        list.drilllines << (shownasread(row) ? row.sourceline : hole.encodedrill());
    }
    if (!checkticked)
        list.drilllines << hiddenlines;
    // One eye's holes are carried to the other eye only while that eye has none of its own: a hole
    // the user gave the other eye stays as it was.
    bool right = false, left = false;
    for (const QString &line : std::as_const(list.drilllines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        right = right || hole.eyecode == QLatin1Char('R');
        left = left || hole.eyecode == QLatin1Char('L');
    }
    if (!(right && left))
        list.mirrordrilllines();
    if (!checkticked)
        dropmissingeye(list.drilllines);
    return list.drilllines;
}

// A one-eye job gets no holes for the eye it lacks (neither mirrored nor typed).
void tdrilledit::dropmissingeye(QStringList &lines) const
{
    dropholesforlackingeye(lines, righteye, lefteye);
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

// In simple mode every hole is for both eyes, or for the one eye of a job that has one.
QChar tdrilledit::simpleeye() const
{
    if (righteye != lefteye)
        return righteye ? QLatin1Char('R') : QLatin1Char('L');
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

QString tdrilledit::checkrows(bool checkticked) const
{
    for (int r = 0; r < rowcount; ++r) {
        const tdrillrow &row = rows[size_t(r)];
        if (checkticked && !row.ticked)
            continue;
        // A typo is named in any row that holds one, whether or not the row makes a hole.
        const QString rowname = programmessage(QStringLiteral("Row %1: ")).arg(r + 1);
        const QString typo = rowtypo(row);
        if (!typo.isEmpty())
            return rowname + typo;
        // A row the user typed or changed is written only as a hole of an eye the job can take.
        const bool typed = !shownasread(row);
        const bool filled =
            !(row.starty + row.endx + row.endy + row.diameter + row.depth).trimmed().isEmpty();
        if (typed && row.startx.trimmed().isEmpty() && filled)
            return rowname + programmessage(QStringLiteral("give its Start X, or empty the row."));
        if (typed && !row.startx.isEmpty() && !simpledrill) {
            const QChar eye = firstof(row.eye);
            if (!showneye(eye))
                return rowname + programmessage(QStringLiteral("choose its eye: B, R or L."));
            if (readok && righteye != lefteye && eye != (righteye ? QLatin1Char('R') : QLatin1Char('L')))
                return rowname + (righteye
                                      ? programmessage(QStringLiteral(
                                            "this job has only the right eye: give the hole the eye R."))
                                      : programmessage(QStringLiteral(
                                            "this job has only the left eye: give the hole the eye L.")));
        }
        drilllinedefn hole;
        if (!buildrow(row, hole))
            continue;
        const tlensreach::toutside where = reach.outside(hole);
        if (where.point == 4) {
            return rowname +
                   (row.diameter.trimmed().isEmpty()
                        ? programmessage(QStringLiteral("the Diameter must be more than %1 (none given)."))
                              .arg(hundredthstostr(0))
                        : programmessage(QStringLiteral("the Diameter must be more than %1 (%2 given)."))
                              .arg(hundredthstostr(0), row.diameter.trimmed()));
        }
        if (where.found()) {
            const char *captions[] = {"Start X", "Start Y", "End X", "End Y", "Diameter", "Depth"};
            const QString *texts[] = {&row.startx, &row.starty,   &row.endx,
                                      &row.endy,   &row.diameter, &row.depth};
            const int values[] = {hole.startx, hole.starty, hole.endx, hole.endy, hole.diameter, hole.depth};
            QString text = texts[where.point]->trimmed();
            if (text.isEmpty())
                text = hundredthstostr(values[where.point]);
            return rowname + QString::fromLatin1(captions[where.point]) + QLatin1Char(' ') + text +
                   QLatin1Char(' ') + where.why;
        }
        if (kind == tkind::drille) {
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
    return {};
}

tdrilledit::twrite tdrilledit::apply(bool force)
{
    refusal.clear();
    const QStringList lines = buildlines(false);
    if (filename.isEmpty())
        return twrite::notread;
    if (!readok)
        return twrite::notread;
    refusal = checkrows(false);
    if (!refusal.isEmpty())
        return twrite::refused;
    if (!force && stamp.changed())
        return twrite::changedondisk;
    workdrilllines = lines;
    if (!writelines(filename, lines, true))
        return twrite::failed;
    drillupdated = true;
    load();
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
        // A job of one eye shows that eye: a hole for both would be drilled mirrored on it.
        if (shapeshown && righteye != lefteye)
            row.eye = shapeisleft ? QStringLiteral("L") : QStringLiteral("R");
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

void tdrilledit::makeslot()
{
    tdrillrow *first = nullptr;
    for (tdrillrow &row : rows) {
        if (!row.ticked)
            continue;
        if (!first) {
            first = &row;
            continue;
        }
        first->endx = row.startx;
        first->endy = row.starty;
        // The second hole is now the slot's end: its row is emptied, so it is no hole of its own.
        row.clear();
        row.ticked = true;
        break;
    }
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

void tdrilledit::moveby(int ax, int ay)
{
    for (tdrillrow &row : rows) {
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
    }
}

void tdrilledit::deleterow(int row)
{
    if (row >= 0 && row < rowcount) {
        const bool ticked = rows[size_t(row)].ticked;
        rows[size_t(row)].clear();
        rows[size_t(row)].ticked = ticked;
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
    if (!QFileInfo::exists(copyfilename()))
        return false;
    QStringList lines;
    loadlistfromfile(lines, copyfilename());
    // The rows as they stand, then the pasted lines.
    QStringList current;
    QList<bool> typed;
    for (const tdrillrow &row : rows) {
        drilllinedefn hole;
        if (buildrow(row, hole)) {
            current << (shownasread(row) ? row.sourceline : hole.encodedrill());
            typed << !shownasread(row);
        }
    }
    workdrilllines = current + hiddenlines;
    // The rows the job's own lines fill; the pasted ones follow.
    int own = 0;
    for (const QString &line : std::as_const(workdrilllines)) {
        drilllinedefn hole;
        hole.decodedrill(line);
        own += showneye(hole.eyecode) ? 1 : 0;
    }
    // Only drill records are pasted: any other line of the file would become a record of the job.
    for (const QString &line : lines) {
        const QString label = line.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        if (line.contains(QLatin1Char('=')) &&
            (label == QLatin1String("DRILL") || label == QLatin1String("DRILLE")))
            workdrilllines << line.trimmed();
    }
    display();
    // A pasted hole is new to this job, and a typed row stays typed: each is judged as typed (its eye
    // among them).
    for (int r = 0; r < rowcount; ++r)
        if (r >= own || (r < typed.size() && typed.at(r)))
            rows[size_t(r)].sourceline.clear();
    return true;
}
