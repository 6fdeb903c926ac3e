// Conversions of a job's records: ASCII and even-spacing copies, Base64 and hexadecimal copies, XML import,
// removal of record groups, size and circumference changes and small record repairs.

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/formatsettings.h"
#include "tracedata/drilllist.h"
#include "tracedata/omafile.h"
#include "tracedata/radiilist.h"
#include "tracedata/recordblocks.h"
#include "tracedata/tracecodecs.h"

#include <QXmlStreamReader>

#include <optional>

namespace
{

// The text before the first "=", or the whole line when there is none.
QString linelabel(const QString &line)
{
    // The label is neither trimmed nor changed in case, so comparisons with it are exact unless
    // the caller says otherwise.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Everything after the first "=", untrimmed; empty when there is none.
QString rawvalue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool haslabel(const QStringList &list, const QString &label)
{
    return indexoflabel(list, label) >= 0;
}

// Later records with the same label stay in the list.
void removefirst(QStringList &list, const QString &label)
{
    const qsizetype i = indexoflabel(list, label);
    if (i >= 0)
        list.removeAt(i);
}

// Deletes the records for which drop(label, has "=", data record of another block) holds, in list order;
// the label of a line without "=" is the whole line.
template <typename Drop> void removerecords(QStringList &list, Drop drop)
{
    // Every label goes through otherblock in list order, including those of records that are then
    // dropped, because a data record is judged by the block it stands in.
    trecordblocks blocks;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list.at(i).indexOf(QLatin1Char('='));
        const QStringView label = eq < 0 ? QStringView(list.at(i)) : QStringView(list.at(i)).left(eq);
        const bool otherdata = blocks.otherblock(label) && trecordblocks::isdatalabel(label);
        if (drop(label, eq >= 0, otherdata))
            continue;
        // Kept records slide forward over the gaps: dropping index 1 of four moves 2 to 1 and 3 to
        // 2, and the list is cut to three. The label views the old string, so the move must come
        // after drop has used it.
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}

// Deletes every record whose label is one of labels; data records of blocks other than the traces stay.
void removelabels(QStringList &list, const QStringList &labels, Qt::CaseSensitivity cs)
{
    // A line without "=" is never deleted here, even when its whole text equals one of the labels.
    removerecords(list, [&](QStringView label, bool haseq, bool otherdata) {
        return haseq && !otherdata && labels.contains(label, cs);
    });
}

// Trace records that the copies regenerate.
bool istracerecord(const QString &label)
{
    static const QStringList labels = {QStringLiteral("TRCFMT"), QStringLiteral("ZFMT"),
                                       QStringLiteral("R"),      QStringLiteral("Z"),
                                       QStringLiteral("A"),      QStringLiteral("ZA")};
    return labels.contains(label);
}

// A line the copies drop: empty, or starting with a blank or a control character.
bool droppedline(const QString &line)
{
    // Code 32 is the blank; tabs and the other control characters lie below it.
    return line.isEmpty() || line.at(0).unicode() <= 32;
}

// "QVL;" and the current date and time in the user's short date and long time form.
QString datetimestamp()
{
    const platform::FormatSettings &fs = platform::userFormatSettings();
    // The clock is read once, so date and time cannot fall on different sides of midnight.
    const QDateTime now = platform::clock().now();
    const QString sep(fs.timeSeparator);
    const QTime t = now.time();
    // The time is always two digits each for hours, minutes and seconds around the user's
    // separator, so five past nine and seven seconds gives 09, 05 and 07.
    return QStringLiteral("QVL;") + now.date().toString(fs.shortDateFormat) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0')) + sep +
           QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString mm(int hundredths)
{
    return hundredthstodotstr(hundredths);
}

// Both halves are always written, also for 0. writtenpair and pairnozero are the forms that can
// leave a half empty.
QString pairtext(int right, int left)
{
    return mm(right) + QLatin1Char(';') + mm(left);
}

// Eyes that the record writer leaves out (10 radii or fewer) get an empty half.
QString writtenpair(const tradiilist &right, int rvalue, const tradiilist &left, int lvalue)
{
    const QString r = right.readcount() > 10 ? mm(rvalue) : QString();
    const QString l = left.readcount() > 10 ? mm(lvalue) : QString();
    return r + QLatin1Char(';') + l;
}

// A right;left text with an empty half for a value of 0.
QString pairnozero(int right, int left)
{
    return (right != 0 ? mm(right) : QString()) + QLatin1Char(';') + (left != 0 ? mm(left) : QString());
}

// Replaces the text before the first ";", so "4;400;E" with field "1" gives "1;400;E". A text
// without ";" becomes the field alone, and an empty one stays empty.
QString withfirstfield(const QString &text, const QString &field)
{
    if (text.isEmpty())
        return QString();
    const qsizetype p = text.indexOf(QLatin1Char(';'));
    return p < 0 ? field : field + text.mid(p);
}

// One radius is enough to count as present here, while mirroring and writtenpair ask for more than
// 10.
bool hasradii(const tradiilist &shape)
{
    return shape.readcount() > 0;
}

// The four shapes of a job: right and left radii, right and left heights.
struct jobshapes {
    tradiilist right;
    tradiilist left;
    tradiilist rightz;
    tradiilist leftz;
};

} // namespace

// ---- Shared steps of the copies -----------------------------------------------------------------------

namespace
{

// Stops at the first trace label. decodejobshapes uses this to decide whether a second attempt
// from the records is worth making.
bool listholdstrace(const QStringList &list)
{
    for (const QString &line : list) {
        if (!droppedline(line) && istracerecord(linelabel(line)))
            return true;
    }
    return false;
}

// Decodes the job's shapes from its file when that still exists, else from its records; when the file gave
// no radii but the records hold trace lines, from the records.
void decodejobshapes(const QStringList &omalist, const QString &datafilename, jobshapes &s)
{
    tradiilist called;
    tradiilist calledz;
    if (!datafilename.isEmpty() && platform::fileExistsNoCase(datafilename)) {
        // The last argument selects the data: true for the outline radii, false for the heights.
        called.extractradiilistfromomafile2(datafilename, &s.right, &s.left, true);
        calledz.extractradiilistfromomafile2(datafilename, &s.rightz, &s.leftz, false);
        // A file without radii is still accepted when the records hold no trace lines either.
        // Otherwise both outlines and heights are decoded again from the records.
        if (hasradii(s.right) || hasradii(s.left) || !listholdstrace(omalist))
            return;
    }
    called.extractradiilistfromomalist2(omalist, &s.right, &s.left, true);
    calledz.extractradiilistfromomalist2(omalist, &s.rightz, &s.leftz, false);
}

// Copies every record but the trace records and the lines that start with a blank or a control character.
// Labels of records whose value holds "?" go to questionlabels when it is given. Other blocks are copied
// whole.
void copyothers(const QStringList &omalist, QStringList &target, QStringList *questionlabels)
{
    trecordblocks blocks;
    for (const QString &line : omalist) {
        if (droppedline(line))
            continue;
        const QString label = linelabel(line);
        // The block test runs on every label that is not dropped, before the trace test, so that
        // an R or A record belonging to another block is copied instead of being taken for trace
        // data.
        const bool otherblock = blocks.otherblock(label);
        if (istracerecord(label) && !otherblock)
            continue;
        target.append(line);
        if (questionlabels && rawvalue(line).contains(QLatin1Char('?')) && !questionlabels->contains(label))
            questionlabels->append(label);
    }
}

// A right;left value with one half "?" takes the other half there.
void fillquestionhalves(QStringList &target, const QStringList &labels)
{
    // "IPD=32.00;?" becomes "IPD=32.00;32.00". Records with "?" in both halves, or with a single
    // field, stay as they are, and fields after the second are kept.
    for (const QString &label : labels) {
        const qsizetype i = indexoflabel(target, label);
        if (i < 0)
            continue;
        QStringList fields = rawvalue(target.at(i)).split(QLatin1Char(';'));
        if (fields.size() < 2)
            continue;
        const QString q = QStringLiteral("?");
        if (fields.at(0) == q && fields.at(1) != q)
            fields[0] = fields.at(1);
        else if (fields.at(1) == q && fields.at(0) != q)
            fields[1] = fields.at(0);
        else
            continue;
        target[i] = linelabel(target.at(i)) + QLatin1Char('=') + fields.join(QLatin1Char(';'));
    }
}

// An eye without data becomes the mirror image of a traced other eye; true when one was made.
bool mirrormissing(tradiilist &right, tradiilist &left)
{
    // The target must have no radii at all and the source more than 10, so a short trace is
    // neither overwritten nor used as a source. At most one eye is made in a call.
    if (!hasradii(right) && left.readcount() > 10) {
        right.mirrorshape(left);
        return true;
    }
    if (!hasradii(left) && right.readcount() > 10) {
        left.mirrorshape(right);
        return true;
    }
    return false;
}

} // namespace

// Decodes the job's shapes, changes them in memory and writes a new record list to target, leaving
// the job's own records in place. The order is even spacing, size, mirror, then writing and
// measuring, because each step works on the result of the one before.
bool tomafileobj::omafileasascii(QStringList *target, bool mirror, int sizechange, bool even)
{
    // target is cleared before omalist is copied into it, so the job's own list cannot serve as
    // the target.
    if (!target || target == &omalist)
        return false;
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();

    // Without the even option the spacing does not matter, so it counts as even and cannot prevent
    // the plain copy below.
    const bool iseven = even ? omafileiseven() : true;
    // A job already stamped as resized is not resized again. The stamp is the one this method
    // writes further down.
    if (!findvalue(QStringLiteral("_RESIZED")).isEmpty())
        sizechange = 0;
    const bool alreadyascii = traceformat() == QLatin1Char('1') && sizechange == 0 && iseven;
    // Nothing has to change, so the records are copied as they are, without an _ASASCII stamp.
    // With mirror set it is not yet known whether an eye is missing, and the shapes have to be
    // decoded first.
    if (alreadyascii && !mirror) {
        *target = omalist;
        return true;
    }

    jobshapes s;
    decodejobshapes(omalist, omadatafilename, s);
    // The order matters: indexes 0 and 1 are outlines, 2 and 3 heights. madeeven and anglelines
    // use the same indexes.
    tradiilist *const shapes[] = {&s.right, &s.left, &s.rightz, &s.leftz};

    // A shape that the even conversion changes loses the job's angle records.
    bool madeeven[4] = {false, false, false, false};
    if (even) {
        for (int i = 0; i < 4; ++i) {
            if (shapes[i]->unevenfmt()) {
                // The change is noted separately because the shape's own format no longer shows
                // that it was uneven.
                shapes[i]->converttoeven();
                madeeven[i] = true;
            }
        }
    }
    // Only the outlines change size; the height shapes are left as decoded.
    if (sizechange != 0) {
        if (hasradii(s.right))
            s.right.explode(sizechange);
        if (hasradii(s.left))
            s.left.explode(sizechange);
    }
    // Mirroring comes after resizing, so an eye made from the other has the other's new size.
    bool mirrored = false;
    if (mirror) {
        mirrored = mirrormissing(s.right, s.left);
        // The call stands before the ||, so the heights are mirrored even when an outline already
        // was.
        mirrored = mirrormissing(s.rightz, s.leftz) || mirrored;
    }
    // Mirroring was asked for but no eye was missing, so the plain copy applies after all.
    if (alreadyascii && !mirrored) {
        *target = omalist;
        return true;
    }

    target->clear();
    QStringList questionlabels;
    // Question marks are collected only for a mirror request and filled only when an eye was
    // really made from the other. Without that there is no reason to assume that both halves are
    // equal.
    copyothers(omalist, *target, mirror ? &questionlabels : nullptr);
    if (mirrored)
        fillquestionhalves(*target, questionlabels);

    // The angle lines come from omalist because copyothers left them out of target. Outline and
    // height angles are fetched separately, each pair only when one of its shapes exists.
    QStringList anglelines[4];
    if (hasradii(s.right) || hasradii(s.left))
        tradiilist::extractanglelistfromomalist2(omalist, anglelines[0], anglelines[1], true);
    if (hasradii(s.rightz) || hasradii(s.leftz))
        tradiilist::extractanglelistfromomalist2(omalist, anglelines[2], anglelines[3], false);

    for (int i = 0; i < 4; ++i) {
        tradiilist &shape = *shapes[i];
        if (!hasradii(shape))
            continue;
        const bool outline = i < 2;
        // The first header field becomes "1", the value that traceformat() is compared with above
        // for an ASCII job. The remaining fields are kept.
        target->append((outline ? QStringLiteral("TRCFMT=") : QStringLiteral("ZFMT=")) +
                       withfirstfield(shape.trcfmtstr, QStringLiteral("1")));
        QStringList data;
        shape.makeasciiradiilist(data, outline);
        target->append(data);
        // Uneven shapes carry their angles in their own lines; an evened one has none left.
        if (!shape.unevenfmt() && !madeeven[i])
            target->append(anglelines[i]);
    }

    // Measured after resizing and mirroring, so the boxes written below belong to the shapes just
    // written.
    s.right.findabed();
    s.left.findabed();
    // The old sizes no longer fit a resized shape or an added eye, so they are removed and written
    // anew. CIRC3D is removed only after a size change and gets no new value.
    if (sizechange != 0 || mirrored) {
        removefirst(*target, QStringLiteral("HBOX"));
        removefirst(*target, QStringLiteral("VBOX"));
        removefirst(*target, QStringLiteral("CIRC"));
        if (sizechange != 0)
            removefirst(*target, QStringLiteral("CIRC3D"));
        target->append(QStringLiteral("CIRC=") + pairtext(s.right.circ(), s.left.circ()));
        target->append(QStringLiteral("HBOX=") + pairtext(s.right.a, s.left.a));
        target->append(QStringLiteral("VBOX=") + pairtext(s.right.b, s.left.b));
        if (mirrored)
            setlistvalue(*target, QStringLiteral("_MIRRORED"), datetimestamp());
        if (sizechange != 0) {
            // This stamp makes a later call on the copy ignore its size change, while _RESIZE
            // records the amount.
            setlistvalue(*target, QStringLiteral("_RESIZED"), datetimestamp());
            setlistvalue(*target, QStringLiteral("_RESIZE"), QStringLiteral("QVL;") + mm(sizechange));
        }
    } else if (!haslabel(*target, QStringLiteral("HBOX"))) {
        target->append(QStringLiteral("HBOX=") + pairtext(s.right.a, s.left.a));
        target->append(QStringLiteral("VBOX=") + pairtext(s.right.b, s.left.b));
    }
    setlistvalue(*target, QStringLiteral("_ASASCII"), datetimestamp());
    return true;
}

// Always rebuilds the list, with no shortcut for a job that is already even. Size and eyes stay as
// they are, and the header is rewritten to match the new lines.
bool tomafileobj::evenformat(QStringList *target)
{
    // The same rule as for the ASCII copy: target is cleared while omalist is still needed.
    if (!target || target == &omalist)
        return false;
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();
    target->clear();

    jobshapes s;
    decodejobshapes(omalist, omadatafilename, s);
    copyothers(omalist, *target, nullptr);

    tradiilist *const shapes[] = {&s.right, &s.left, &s.rightz, &s.leftz};
    for (int i = 0; i < 4; ++i) {
        tradiilist &shape = *shapes[i];
        if (!hasradii(shape))
            continue;
        // The lines written are ASCII, so the header says so whatever the job's format was.
        if (!shape.trcfmtstr.isEmpty()) {
            // The header is taken apart and put together again so that only mode and spacing
            // change. An empty header is not parsed and stays empty.
            ttrcfmtsetting setting(shape.trcfmtstr);
            setting.trcfmtmode = QLatin1Char('1');
            setting.spacing = QLatin1Char('E');
            shape.trcfmtstr = setting.encoded();
        }
        const bool outline = i < 2;
        QStringList data;
        shape.makeevenradiilist(data, outline);
        target->append((outline ? QStringLiteral("TRCFMT=") : QStringLiteral("ZFMT=")) + shape.trcfmtstr);
        target->append(data);
    }

    // Boxes already in the job are kept, since neither size nor shape was changed on purpose here.
    if (!haslabel(*target, QStringLiteral("HBOX"))) {
        s.right.findabed();
        s.left.findabed();
        target->append(QStringLiteral("HBOX=") + pairtext(s.right.a, s.left.a));
        target->append(QStringLiteral("VBOX=") + pairtext(s.right.b, s.left.b));
    }
    setlistvalue(*target, QStringLiteral("_EVENFORMAT"), datetimestamp());
    return true;
}

// ---- Base64 and hexadecimal ---------------------------------------------------------------------------

void tomafileobj::encodebase64()
{
    // The text goes through its 8-bit form first, because Base64 encodes bytes and not characters.
    omastrasbase64 = texttoansi(omastr).toBase64();
}

void tomafileobj::decodebase64()
{
    // Each byte becomes the character of the same code. Only omastr is set; omalist keeps its
    // earlier records.
    omastr = QString::fromLatin1(QByteArray::fromBase64(omastrasbase64));
}

void tomafileobj::encodehex()
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray hex;
    hex.reserve(omastr.size() * 2);
    for (const QChar c : std::as_const(omastr)) {
        // The low byte of each character gives two digits, high half first: "A" is 65 and becomes
        // "41".
        const unsigned low = c.unicode() & 0xFF;
        hex.append(digits[low >> 4]);
        hex.append(digits[low & 0x0F]);
    }
    omastrashex = hex;
}

namespace
{

// The -1 for other characters serves decodehex twice: to find the first digit, and to be raised to
// 0 inside the data.
int hexdigitvalue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

void tomafileobj::decodehex()
{
    // Leading characters that are not digits are skipped, so pairing starts at the first real
    // digit.
    qsizetype i = 0;
    while (i < omastrashex.size() && hexdigitvalue(omastrashex.at(i)) < 0)
        ++i;
    QByteArray bytes;
    bytes.reserve((omastrashex.size() - i) / 2);
    // Anything that is not a hexadecimal digit counts as 0; a last unpaired character is ignored.
    for (; i + 1 < omastrashex.size(); i += 2) {
        // "4G" therefore gives 4 * 16 + 0 = 64.
        const int high = std::max(hexdigitvalue(omastrashex.at(i)), 0);
        const int low = std::max(hexdigitvalue(omastrashex.at(i + 1)), 0);
        bytes.append(static_cast<char>(high * 16 + low));
    }
    // The raw bytes and the text are set together so that both describe the same job.
    omastrasansi = bytes;
    omastr = QString::fromLatin1(bytes);
}

// ---- XML import ---------------------------------------------------------------------------------------

namespace
{

// The document's character data as lines, in order; a tag, comment or other markup between them is an
// empty optional. Empty when the bytes are not well-formed XML.
std::optional<QList<std::optional<QString>>> xmltextlines(QXmlStreamReader &reader)
{
    // Character tokens are gathered in text until another token arrives, so a line that the reader
    // delivers in several tokens stays whole. flush then splits it at the record separators and
    // leaves out empty lines.
    QList<std::optional<QString>> pieces;
    QString text;
    auto flush = [&]() {
        QString line;
        for (const QChar c : std::as_const(text)) {
            if (isrecordseparator(c.unicode())) {
                if (!line.isEmpty())
                    pieces.append(line);
                line.clear();
            } else {
                line.append(c);
            }
        }
        if (!line.isEmpty())
            pieces.append(line);
        text.clear();
    };
    while (!reader.atEnd()) {
        // A parse error yields an Invalid token and ends the loop; hasError below tells it apart
        // from a normal end.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            text += reader.text();
        } else if (token != QXmlStreamReader::Invalid) {
            flush();
            // The start and end of the document are not markup between lines, so they add no
            // break.
            if (token != QXmlStreamReader::StartDocument && token != QXmlStreamReader::EndDocument)
                pieces.append(std::nullopt);
        }
    }
    // Lines collected before the error are discarded, so the caller can start over with another
    // decoding and get no half-read result.
    if (reader.hasError())
        return std::nullopt;
    flush();
    return pieces;
}

// A dot counts as the start of an extension only after the last slash of either kind:
// "a/frame.xml" gives "a/frame.oma", while "jobs.v2/frame" gives "jobs.v2/frame.oma".
QString withomaextension(const QString &name)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? name.left(dot) : name) + QStringLiteral(".oma");
}

} // namespace

// Reads the file, collects the record lines found between its tags and writes them as a job file
// next to it. jobfilename is set before the reading starts, so it is filled in even when false is
// returned.
bool tomafileobj::readxmlfile(const QString &xmlfilename, QString &jobfilename)
{
    clear();
    jobfilename = withomaextension(xmlfilename);
    if (!readomafile(xmlfilename))
        return false;

    // The declared encoding (UTF-8 when none) first; a file that is not valid in it is read as 8-bit text.
    std::optional<QList<std::optional<QString>>> pieces;
    {
        // The reader gets the raw bytes here, because only then can it apply the encoding the
        // document declares.
        QXmlStreamReader reader(omastrasansi);
        pieces = xmltextlines(reader);
    }
    if (!pieces) {
        QXmlStreamReader reader(platform::fromAnsi(omastrasansi));
        pieces = xmltextlines(reader);
    }
    if (!pieces)
        return false;

    QStringList taken;
    // Records are taken in runs. A run begins at a REQ or ANS line and ends at markup or at a line
    // that is no record; what follows is ignored until the next such start.
    bool taking = false;
    bool hasreq = false;
    for (const std::optional<QString> &piece : std::as_const(*pieces)) {
        if (!piece) {
            taking = false;
            continue;
        }
        const QString &line = *piece;
        if (line.startsWith(QLatin1String("REQ="), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("ANS="), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("REQ=FIL")) || line.contains(QLatin1String("ANS=")))
            taking = true;
        if (!taking)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView label = QStringView(line).left(eq);
        // A line without "=" or with an angle bracket in its label is not a record. It is left out
        // and ends the run.
        if (eq < 0 || label.contains(QLatin1Char('<')) || label.contains(QLatin1Char('>'))) {
            taking = false;
            continue;
        }
        // The job file is 8-bit: each character becomes its Windows-1252 byte, held as the character of that
        // code.
        taken.append(QString::fromLatin1(platform::toAnsi(line)));
        if (line.contains(QLatin1String("REQ="), Qt::CaseInsensitive))
            hasreq = true;
    }
    // A job needs a REQ record at its head, so one is added when none was taken. This also happens
    // when no line was taken at all, and the file then holds just that record.
    if (!hasreq)
        taken.prepend(QStringLiteral("REQ=FIL"));

    // The text is rebuilt from the new list before the job is written, as it still holds the XML
    // read above.
    omalist = taken;
    listtoomastr();
    return writeomafile(jobfilename);
}

// ---- Record groups ------------------------------------------------------------------------------------

bool tomafileobj::removedrilldata()
{
    // Drill lines carry their label in exact case, as extractdrilllines and loaddrilllines see them.
    removelabels(omalist, {QStringLiteral("DRILL"), QStringLiteral("DRILLE")}, Qt::CaseSensitive);
    // These two records refer to the drill lines and go with them, whatever the case of their
    // labels.
    removelabels(omalist, {QStringLiteral("_DRILLREF"), QStringLiteral("_DRILLLNK")}, Qt::CaseInsensitive);
    return true;
}

bool tomafileobj::removezdata()
{
    // The height angles go with their heights.
    removelabels(omalist, {QStringLiteral("ZFMT"), QStringLiteral("Z"), QStringLiteral("ZA")},
                 Qt::CaseInsensitive);
    return true;
}

// Removes the outline, the heights, their angles and the sizes that belong to them. With full, six
// further records such as VEN and MODEL go as well. Drill records and the FTYP and ETYP records
// stay.
bool tomafileobj::removetracedata(bool full)
{
    if (full) {
        removelabels(omalist,
                     {QStringLiteral("VEN"), QStringLiteral("MODEL"), QStringLiteral("SN"),
                      QStringLiteral("DEV"), QStringLiteral("MNAME"), QStringLiteral("MID")},
                     Qt::CaseInsensitive);
    }
    removelabels(omalist,
                 {QStringLiteral("CIRC"), QStringLiteral("CIRC3D"), QStringLiteral("ZTILT"),
                  QStringLiteral("FCRV"), QStringLiteral("TRCFMT"), QStringLiteral("ZFMT"),
                  QStringLiteral("R"), QStringLiteral("Z"), QStringLiteral("A"), QStringLiteral("ZA"),
                  QStringLiteral("HBOX"), QStringLiteral("VBOX"), QStringLiteral("DBL")},
                 Qt::CaseInsensitive);
    return true;
}

// Compares the whole label, ignoring case. keepjob adds REQ and JOB, so that a reduced job can
// still be recognised as the same job.
bool tomafileobj::tracetag(const QString &label, bool keepjob)
{
    static const QStringList labels = {
        QStringLiteral("DO"),     QStringLiteral("VEN"),    QStringLiteral("MODEL"),
        QStringLiteral("SN"),     QStringLiteral("DEV"),    QStringLiteral("MNAME"),
        QStringLiteral("MID"),    QStringLiteral("CIRC"),   QStringLiteral("CIRC3D"),
        QStringLiteral("ZTILT"),  QStringLiteral("FCRV"),   QStringLiteral("TRCFMT"),
        QStringLiteral("ZFMT"),   QStringLiteral("R"),      QStringLiteral("Z"),
        QStringLiteral("A"),      QStringLiteral("ZA"),     QStringLiteral("HBOX"),
        QStringLiteral("VBOX"),   QStringLiteral("FED"),    QStringLiteral("DBL"),
        QStringLiteral("DRILL"),  QStringLiteral("DRILLE"), QStringLiteral("DRLFMT"),
        QStringLiteral("GDEPTH"), QStringLiteral("GWIDTH"), QStringLiteral("_RETRACE"),
        QStringLiteral("MESG"),   QStringLiteral("FTYP"),   QStringLiteral("ETYP"),
        QStringLiteral("_ETYP2"), QStringLiteral("BEVP"),   QStringLiteral("BEVM"),
        QStringLiteral("BEVC")};
    if (labels.contains(label, Qt::CaseInsensitive))
        return true;
    return keepjob && (label.compare(QLatin1String("REQ"), Qt::CaseInsensitive) == 0 ||
                       label.compare(QLatin1String("JOB"), Qt::CaseInsensitive) == 0);
}

// The reverse of removetracedata: whatever tracetag does not name is deleted, including lines
// without "=", whose whole text is used as the label.
void tomafileobj::keeptracedata(bool keepjob)
{
    // Another block's format record goes, and its data records with it.
    removerecords(omalist, [keepjob](QStringView label, bool, bool otherdata) {
        return otherdata || !tracetag(label.toString(), keepjob);
    });
    const QString ftyp = findvalue(QStringLiteral("FTYP"));
    const QString etyp = findvalue(QStringLiteral("ETYP"));
    const bool hasftyp = haslabel(omalist, QStringLiteral("FTYP"));
    const bool hasetyp = haslabel(omalist, QStringLiteral("ETYP"));
    // The two records stay or go together. Values of 2 and 1 remove both, while a single value
    // above 10 keeps both.
    if ((hasftyp || hasetyp) && strtointsafe(ftyp) <= 10 && strtointsafe(etyp) <= 10) {
        removefirst(omalist, QStringLiteral("FTYP"));
        removefirst(omalist, QStringLiteral("ETYP"));
    }
}

// ---- Size and circumference changes --------------------------------------------------------------------

namespace
{

enum class changekind { size, circumference };

// The record named by label holds the total change already made to the trace, so only the rest is
// applied. With 50 recorded and 80 asked for, the shapes change by 30 and the record becomes 80.
// Calling again with 80 changes nothing.
void applyshapechange(tomafileobj &job, int change, const QString &label, changekind kind)
{
    if (change == 0)
        return;
    // Unlike the copies above, which parse only for an empty list, this takes the records from the
    // text whenever there is any.
    if (!job.omastr.isEmpty())
        job.omastrtolist();
    const int applied = strtohundredths(job.findvalue(label));
    if (applied == change)
        return;

    tradiilist called;
    tradiilist right;
    tradiilist left;
    // Without a trace the recorded change is not touched, so it never claims a change that was not
    // made.
    if (called.extractradiilistfromomalist2(job.omalist, &right, &left, true)) {
        const int diff = change - applied;
        for (tradiilist *shape : {&right, &left}) {
            if (!hasradii(*shape))
                continue;
            // The same difference goes to both eyes, either as a size change or as a change of
            // circumference.
            if (kind == changekind::size)
                shape->explode(diff);
            else
                shape->adjustcirc(diff);
        }
        tradiilist::passradiilisttoomalist2(job.omalist, &right, &left, true);
        // The 3D circumference was that of the old shape and is not recalculated here, so it is
        // removed.
        removefirst(job.omalist, QStringLiteral("CIRC3D"));
        job.setomatag(label, mm(change));
        // The box is measured again after the change; the records below would otherwise repeat the
        // old size.
        right.findabed();
        left.findabed();
        job.setomatag(QStringLiteral("CIRC"), writtenpair(right, right.circ(), left, left.circ()));
        job.setomatag(QStringLiteral("HBOX"), writtenpair(right, right.a, left, left.a));
        job.setomatag(QStringLiteral("VBOX"), writtenpair(right, right.b, left, left.b));
    }
    // Brings omastr back in line with the list, which the next call would otherwise overwrite with
    // the old text.
    job.listtoomastr();
}

} // namespace

// The default label keeps its own running total. A size change made under another label is counted
// separately.
void tomafileobj::upsize(int sizechange)
{
    upsize(sizechange, QStringLiteral("_Explode"));
}

void tomafileobj::upsize(int sizechange, const QString &label)
{
    applyshapechange(*this, sizechange, label, changekind::size);
}

void tomafileobj::adjustcirc(int circchange, const QString &label)
{
    applyshapechange(*this, circchange, label, changekind::circumference);
}

// Works on any record list and touches no job. A list without a trace is left unchanged, and an
// eye whose measure is 0 gets an empty half instead of a zero.
void tomafileobj::RecalcBoxAndCirc(QStringList &list)
{
    tradiilist called;
    tradiilist right;
    tradiilist left;
    if (!called.extractradiilistfromomalist2(list, &right, &left, true))
        return;
    right.findabed();
    left.findabed();
    right.findcirc();
    left.findcirc();
    setlistvalue(list, QStringLiteral("CIRC"), pairnozero(right.circ(), left.circ()));
    setlistvalue(list, QStringLiteral("HBOX"), pairnozero(right.a, left.a));
    setlistvalue(list, QStringLiteral("VBOX"), pairnozero(right.b, left.b));
}

void tomafileobj::docalchboxvbox()
{
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();
    tradiilist called;
    tradiilist right;
    tradiilist left;
    // A job without a trace keeps the boxes it was given.
    if (!called.extractradiilistfromomalist2(omalist, &right, &left, true))
        return;
    right.findabed();
    left.findabed();
    // Both halves are written here even for an eye without a trace, unlike in RecalcBoxAndCirc.
    setomatag(QStringLiteral("HBOX"), pairtext(right.a, left.a));
    setomatag(QStringLiteral("VBOX"), pairtext(right.b, left.b));
}

// Decodes all four shapes, gives them the new format and point count and writes them back in place
// of the old records. A count of 0 or less changes nothing.
void tomafileobj::altertrcfmt(int npoints, bool binary)
{
    if (npoints <= 0)
        return;
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();
    jobshapes s;
    tradiilist called;
    tradiilist calledz;
    called.extractradiilistfromomalist2(omalist, &s.right, &s.left, true);
    calledz.extractradiilistfromomalist2(omalist, &s.rightz, &s.leftz, false);
    for (tradiilist *shape : {&s.right, &s.left, &s.rightz, &s.leftz}) {
        // Both calls get the same count, so the header and the number of points agree when the
        // shapes are written.
        shape->changetrcfmt(npoints, binary);
        shape->convertshape(npoints);
    }
    // Outlines and heights go back in separate calls, and the text is rebuilt once after both.
    tradiilist::passradiilisttoomalist2(omalist, &s.right, &s.left, true);
    tradiilist::passradiilisttoomalist2(omalist, &s.rightz, &s.leftz, false);
    listtoomastr();
}

// Starts from an empty record list, so everything the job held before is gone. The circles have as
// many points as trcfmt names.
void tomafileobj::addcircle(const QString &rightdia, const QString &leftdia, const QString &trcfmt)
{
    omalist.clear();
    const int n = ttrcfmtsetting(trcfmt).points;
    tradiilist right;
    tradiilist left;
    for (auto [shape, text] : {std::pair{&right, rightdia}, std::pair{&left, leftdia}}) {
        shape->trcfmtstr = trcfmt;
        int diameter = strtointsafe(text);
        // A diameter below 100 is read as whole millimetres: 50 becomes 5000 hundredths and gives
        // a radius of 2500, while 6500 is used as it is.
        if (diameter < 100)
            diameter *= 100;
        // The points are spread evenly from 0 degrees, so 400 points lie 0.9 degrees apart. A
        // count of 0 never enters the loop, and the division is not reached.
        for (int i = 0; i < n; ++i)
            shape->addradiilist(static_cast<double>(i) * 360.0 / n, diameter / 2);
    }
    tradiilist::passradiilisttoomalist2(omalist, &right, &left, true);
}

// ---- Record repairs -----------------------------------------------------------------------------------

void tomafileobj::ValidateSeparators()
{
    // Only records with numeric values are listed, since a comma in a text record may belong to
    // its content.
    static const char *const labels[] = {
        "DBL",    "SPH",    "CYL",    "ADD",    "AX",     "PRVM",   "PRVA",   "PINB",   "CIRC",   "FCRV",
        "FED",    "HBOX",   "VBOX",   "ZTILT",  "BACK",   "BCTHK",  "BETHK",  "CRIB",   "CTHICK", "DIA",
        "FRNT",   "GAX",    "GBASE",  "GBASEX", "GCROS",  "GCROSX", "GPRVM",  "GPRVA",  "GTHK",   "IFRNT",
        "KPRVM",  "KPRVA",  "LAPBAS", "LAPCRS", "LIND",   "MBASE",  "SVAL",   "AVAL",   "TIND",   "FINCMP",
        "SAGCD",  "SAGBD",  "BCOCIN", "BCOCUP", "BCSGIN", "BCSGUP", "EYESIZ", "FBFCUP", "FBFCIN", "FBOCUP",
        "FBOCIN", "FBSGUP", "FBSGIN", "FCOCUP", "FCOCIN", "FCSGUP", "FCSGIN", "IPD",    "NPD",    "OCHT",
        "SEGHT",  "SBBCUP", "SBBCIN", "SBFCIN", "SBFCUP", "SBOCUP", "SBOCIN", "SBSGIN", "SBSGUP", "SGOCIN",
        "SGOCUP", "SWIDTH", "SDEPTH"};
    for (const char *name : labels) {
        const qsizetype i = indexoflabel(omalist, QString::fromLatin1(name));
        if (i < 0)
            continue;
        QString &line = omalist[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Starts behind the "=" and turns "DBL=18,50;18,50" into "DBL=18.50;18.50". Only the first
        // record of each label is treated.
        for (qsizetype k = eq + 1; k < line.size(); ++k) {
            if (line.at(k) == QLatin1Char(','))
                line[k] = QLatin1Char('.');
        }
    }
}

// Repairs drill and POLISH records in omalist and adds one "old > new" line to changes for each
// repair. The caller's earlier entries in changes are kept.
void tomafileobj::CheckOMAfileformatcorrect(QStringList &changes)
{
    QStringList lines;
    if (extractdrilllines(lines)) {
        bool changed = false;
        for (QString &line : lines) {
            drilllinedefn hole;
            // Decoding and encoding again yields the standard form of the line. A difference in
            // case alone is not a repair.
            hole.decodedrill(line);
            const QString encoded = hole.encodedrill();
            if (encoded.compare(line, Qt::CaseInsensitive) != 0) {
                changes.append(line + QStringLiteral(" > ") + encoded);
                line = encoded;
                changed = true;
            }
        }
        if (changed) {
            // The old drill records have to go before the new ones are loaded, or the job would
            // hold both.
            removedrilldata();
            loaddrilllines(lines);
        }
    }

    const QString polish = findvalue(QStringLiteral("POLISH"));
    if (polish.contains(QLatin1Char(';'))) {
        const qsizetype p = polish.indexOf(QLatin1Char(';'));
        // POLISH is reduced to one value, the first field or, when that is empty, the second:
        // "1;0" gives "1" and ";1;2" also gives "1".
        QString side = polish.left(p);
        if (side.isEmpty()) {
            side = polish.mid(p + 1);
            const qsizetype q = side.indexOf(QLatin1Char(';'));
            if (q >= 0)
                side.truncate(q);
        }
        setomatag(QStringLiteral("POLISH"), side);
        changes.append(QStringLiteral("POLISH Value ") + polish + QStringLiteral(" > ") + side);
    }
}

// Converts the lines in place in omalist and reports whether one of them changed, so that the
// caller knows whether the job has to be saved.
bool tomafileobj::todrille()
{
    bool changed = false;
    for (QString &line : omalist) {
        // The whole label is compared, so records that are already DRILLE are passed over.
        if (linelabel(line) != QLatin1String("DRILL") || !line.contains(QLatin1Char('=')))
            continue;
        drilllinedefn hole;
        hole.decodedrill(line);
        const QString converted = hole.toDrillE();
        if (converted != line) {
            line = converted;
            changed = true;
        }
    }
    return changed;
}

void tomafileobj::deduceframetype(QString &frametype)
{
    // Takes the right half, or the left one when the right is empty: ";3" gives "3". A value
    // without ";" is used whole.
    auto side = [this](const QString &label) {
        const QString value = findvalue(label);
        const qsizetype p = value.indexOf(QLatin1Char(';'));
        if (p < 0)
            return value;
        QString right = value.left(p);
        if (right.isEmpty()) {
            right = value.mid(p + 1);
            const qsizetype q = right.indexOf(QLatin1Char(';'));
            if (q >= 0)
                right.truncate(q);
        }
        return right;
    };
    const int ftyp = strtointsafe(side(QStringLiteral("FTYP")));
    const int etyp = strtointsafe(side(QStringLiteral("ETYP")));
    // ETYP decides, and FTYP matters only for ETYP 1, where 1 gives PL and anything else MT. An
    // ETYP outside 1 to 3 clears the caller's text so that no earlier type remains.
    switch (etyp) {
    case 1:
        frametype = ftyp == 1 ? QStringLiteral("PL") : QStringLiteral("MT");
        break;
    case 2:
        frametype = QStringLiteral("RL");
        break;
    case 3:
        frametype = QStringLiteral("NS");
        break;
    default:
        frametype.clear();
    }
}

// Shows control and non-ASCII characters as their codes and ends a line after each of them. "A=1"
// followed by carriage return and line feed gives the lines "A=1<#13>" and "<#10>".
bool tomafileobj::makevisuallist(QStringList *list)
{
    if (!list)
        return false;
    list->clear();
    QString piece;
    for (const QChar c : std::as_const(omastr)) {
        const char16_t code = c.unicode();
        if (code <= 30 || code >= 128) {
            piece += QStringLiteral("<#") + QString::number(code) + QLatin1Char('>');
            list->append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // Text after the last coded character has not been added yet.
    if (!piece.isEmpty())
        list->append(piece);
    return true;
}

bool tomafileobj::makejpeg(int width, int height, const QString &filename)
{
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();
    // The picture is drawn from the outline radii alone. The result is that of the saving call,
    // which also receives a job without a trace.
    tradiilist shape;
    shape.extractradiilistfromomalist(omalist, true);
    return shape.saveasjpeg(width, height, 0, filename, false);
}

bool tomafileobj::makepng(int width, int height, const QString &filename)
{
    if (omalist.isEmpty() && !omastr.isEmpty())
        omastrtolist();
    tradiilist shape;
    shape.extractradiilistfromomalist(omalist, true);
    return shape.saveaspng(width, height, 0, filename, false);
}
