// Shapes in VCA record lists: reading the right and left eye out of a job's records and writing
// shapes back in place of the old trace records.

#include "foundation/conversions.h"
#include "tracedata/omafile.h"
#include "tracedata/optics.h"
#include "tracedata/radiilist.h"
#include "tracedata/recordblocks.h"
#include "tracedata/tracecodecs.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

constexpr int notgiven = 999999;

// The labels of one pass: the outline (TRCFMT) or the heights (ZFMT).
struct passlabels {
    QLatin1StringView format;
    QLatin1StringView data;
    QLatin1StringView angle;
    QLatin1StringView placeholder;
};

passlabels labelsof(bool trcfmt)
{
    if (trcfmt)
        return {QLatin1StringView("TRCFMT"), QLatin1StringView("R"), QLatin1StringView("A"),
                QLatin1StringView("INSERTTRCFMT")};
    return {QLatin1StringView("ZFMT"), QLatin1StringView("Z"), QLatin1StringView("ZA"),
            QLatin1StringView("INSERTZFMT")};
}

// The first "=" of a line, -1 when there is none. Labels are short, so the line is looked at from its
// start one character at a time.
qsizetype equalsat(const QString &line)
{
    const QChar *const text = line.constData();
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'=')
            return i;
    }
    return -1;
}

// The text before the first "=" (the whole line when there is none) and everything after it.
QStringView labelof(const QString &line)
{
    const qsizetype eq = equalsat(line);
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

QString valueof(const QString &line)
{
    const qsizetype eq = equalsat(line);
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// Labels compared exactly, character by character (they are a few characters long).
bool same(QStringView a, QLatin1StringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].unicode() != static_cast<unsigned char>(b.data()[i]))
            return false;
    }
    return true;
}

// Labels compared without regard to case; labels of plain letters, digits and marks are compared here,
// any other character by Qt's case folding.
bool samenocase(QStringView a, QLatin1StringView b)
{
    if (a.size() != b.size())
        return false;
    const char *const latin = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t c = a[i].unicode();
        if (c >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t l = static_cast<unsigned char>(latin[i]);
        if (c == l)
            continue;
        if (l >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        auto lower = [](char16_t ch) {
            return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch | 0x20) : ch;
        };
        if (lower(c) != lower(l))
            return false;
    }
    return true;
}

// Field n (1-based) of a ";" list; empty when there are fewer fields.
QString fieldof(const QString &value, int n)
{
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype p = value.indexOf(QLatin1Char(';'), start);
        if (p < 0)
            return QString();
        start = p + 1;
    }
    const qsizetype end = value.indexOf(QLatin1Char(';'), start);
    return value.mid(start, end < 0 ? -1 : end - start);
}

// The value of the first record with the label, any case; empty when there is none.
QString listvalue(const QStringList &list, QLatin1StringView label)
{
    for (const QString &line : list) {
        const qsizetype eq = equalsat(line);
        if (eq >= 0 && samenocase(QStringView(line).left(eq), label))
            return line.mid(eq + 1);
    }
    return QString();
}

// "R;L" pairs of frame curve and tilt: a single value serves both eyes, an empty part is not given.
void readpair(const QString &value, int &right, int &left)
{
    auto part = [](const QString &text) { return text.isEmpty() ? notgiven : strtohundredths(text); };
    const qsizetype p = value.indexOf(QLatin1Char(';'));
    if (p < 0) {
        right = left = part(value);
        return;
    }
    right = part(value.left(p));
    left = part(value.mid(p + 1));
}

// Gives the shape the angles of the list, hundredths of a degree, when there is one per radius.
void applyangles(tradiilist &shape, const QList<int> &angles)
{
    if (angles.isEmpty() || angles.size() != shape.radiilist.size())
        return;
    tentrylist placed;
    placed.reserve(angles.size());
    for (qsizetype i = 0; i < angles.size(); ++i)
        placed.add(angles.at(i) / 100.0, shape.radiilist.value(i));
    shape.radiilist = placed;
    if (angles.first() != 0)
        shape.radiilist.sort();
}

// Record bytes: every character of the value is one byte of the same code. The buffer is reused from
// record to record.
void valuebytes(const QString &line, qsizetype from, QByteArray &bytes)
{
    const qsizetype n = line.size() - from;
    bytes.resize(n);
    const QChar *in = line.constData() + from;
    char *out = bytes.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(in[i].unicode() & 0xFF);
}

// Labels of the old trace records that a pass replaces.
bool replacedlabel(QStringView label, bool trcfmt)
{
    static const QLatin1StringView outline[] = {
        QLatin1StringView("TRCFMT"), QLatin1StringView("R"),           QLatin1StringView("A"),
        QLatin1StringView("HBOX"),   QLatin1StringView("VBOX"),        QLatin1StringView("CIRC"),
        QLatin1StringView("CIRC3D"), QLatin1StringView("INSERTTRCFMT")};
    static const QLatin1StringView heights[] = {QLatin1StringView("ZFMT"), QLatin1StringView("Z"),
                                                QLatin1StringView("ZA"), QLatin1StringView("INSERTZFMT")};
    // Every label above is 1, 2, 4, 6 or 10 to 12 characters long.
    const qsizetype size = label.size();
    if (size == 0 || size == 3 || size == 5 || size > 12)
        return false;
    if (trcfmt)
        return std::any_of(std::begin(outline), std::end(outline),
                           [label](QLatin1StringView l) { return samenocase(label, l); });
    return std::any_of(std::begin(heights), std::end(heights),
                       [label](QLatin1StringView l) { return samenocase(label, l); });
}

// Hundredths as a decimal text with a point and two decimals, as hundredthstodotstr writes them.
char16_t *puttwodecimals(char16_t *out, int hundredths)
{
    qint64 v = hundredths;
    if (v < 0) {
        *out++ = u'-';
        v = -v;
    }
    char16_t digits[24];
    char16_t *d = digits + 24;
    qint64 whole = v / 100;
    do {
        *--d = static_cast<char16_t>(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    for (; d < digits + 24; ++d)
        *out++ = *d;
    *out++ = u'.';
    *out++ = static_cast<char16_t>(u'0' + v % 100 / 10);
    *out++ = static_cast<char16_t>(u'0' + v % 10);
    return out;
}

QString twodecimals(int hundredths)
{
    char16_t buffer[32];
    return QString(reinterpret_cast<const QChar *>(buffer), puttwodecimals(buffer, hundredths) - buffer);
}

// The number of fields of an ASCII data record's value when each is the plain decimal text of a radius
// as a shape writes it (no sign but a minus, no leading zero, -9999 to 99999, no empty field); -1 for
// anything else. The values are appended to out when it is given (and taken off again for -1); they
// are what the ASCII decoder reads from such a text.
template <typename Char> int plainvalues(const Char *p, const Char *const end, std::vector<int> *out)
{
    const size_t start = out ? out->size() : 0;
    auto digit = [](Char c) { return static_cast<unsigned>(c - Char('0')) <= 9; };
    auto fail = [&]() {
        if (out)
            out->resize(start);
        return -1;
    };
    int fields = 0;
    for (;;) {
        // Nearly every field is a radius of four digits.
        while (end - p > 5 && p[0] != Char('0') && digit(p[0]) && digit(p[1]) && digit(p[2]) && digit(p[3]) &&
               p[4] == Char(';')) {
            if (out)
                out->push_back(static_cast<int>((p[0] - Char('0')) * 1000 + (p[1] - Char('0')) * 100 +
                                                (p[2] - Char('0')) * 10 + (p[3] - Char('0'))));
            ++fields;
            p += 5;
        }
        const bool negative = p < end && *p == Char('-');
        if (negative)
            ++p;
        const Char *const digits = p;
        int value = 0;
        while (p < end && digit(*p)) {
            value = value * 10 + static_cast<int>(*p - Char('0'));
            ++p;
            if (p - digits > 5)
                return fail();
        }
        const qsizetype count = p - digits;
        if (count == 0 || count > (negative ? 4 : 5) || (*digits == Char('0') && (count > 1 || negative)))
            return fail();
        if (out)
            out->push_back(negative ? -value : value);
        ++fields;
        if (p == end)
            return fields;
        if (*p != Char(';') || ++p == end)
            return fail();
    }
}

int plainfields(const QByteArray &value)
{
    return plainvalues(value.constData(), value.constData() + value.size(), nullptr);
}

// The data records read into one eye, while they are exactly what writing its entries gives: ten values
// a record, fewer only in the last one.
struct recordsread {
    QStringList lines;
    bool plain = true;
    bool lastwasshort = false;

    void reset()
    {
        lines.clear();
        plain = true;
        lastwasshort = false;
    }
    void add(const QString &line, const QByteArray &value, bool ascii, int decoded)
    {
        if (plain)
            addfields(line, ascii ? plainfields(value) : -1, decoded);
    }
    void addfields(const QString &line, int fields, int decoded)
    {
        if (!plain)
            return;
        if (fields < 0 || fields > 10 || fields != decoded || lastwasshort) {
            plain = false;
            lines.clear();
            return;
        }
        lastwasshort = fields < 10;
        if (lines.isEmpty())
            lines.reserve(64);
        lines.append(line);
    }
    // Hands the records to the eye, which keeps them while its entries stay as they are.
    void keepin(tradiilist &eye, bool heights)
    {
        if (!plain || lines.isEmpty())
            return;
        eye.keepsourcerecords(std::move(lines), heights);
    }
};

} // namespace

bool tradiilist::extractradiilistfromomalist2(const QStringList &omalist, tradiilist *rightlist,
                                              tradiilist *leftlist, bool trcfmt)
{
    const passlabels labels = labelsof(trcfmt);
    const bool callergaveright = rightlist != nullptr;
    const bool callergaveleft = leftlist != nullptr;

    pdoffset = 0;
    Zdata = !trcfmt;
    init();
    std::unique_ptr<tradiilist> ownright;
    std::unique_ptr<tradiilist> ownleft;
    if (!rightlist) {
        ownright = std::make_unique<tradiilist>();
        rightlist = ownright.get();
    } else {
        rightlist->clear();
    }
    if (!leftlist) {
        ownleft = std::make_unique<tradiilist>();
        leftlist = ownleft.get();
    } else {
        leftlist->clear();
    }
    for (tradiilist *eye : {rightlist, leftlist}) {
        eye->checkinggoodtrace = checkinggoodtrace;
        eye->trcfmtstr.clear();
        eye->clearerrors();
    }
    drawdrilllist.clear();
    retracesetting.clear();
    loadedjobnum.clear();

    int rightcirc = 0;
    int leftcirc = 0;
    int rightfcrv = notgiven;
    int leftfcrv = notgiven;
    int rightztilt = notgiven;
    int leftztilt = notgiven;

    int n = 0;          // points field of the last format or crib record
    QString lastformat; // value of the last format record
    QString valuetext;
    bool lastformatascii = false;
    QChar eyechar(QLatin1Char(' '));
    bool eyepending = false;
    bool cribpending = false;
    bool holdsright = false;
    bool zfmtlabel = false;
    tradiilist *lasttarget = nullptr;
    QList<int> rightangles;
    QList<int> leftangles;
    QByteArray bytes;
    trecordblocks blocks;
    recordsread rightrecords;
    recordsread leftrecords;

    // Values of plain ASCII records go to their shape a run of records at a time (as record by record).
    thread_local std::vector<int> pending;
    pending.clear();
    tradiilist *pendingtarget = nullptr;
    qint64 pendingfirst = 0;
    int pendingn = 0;
    auto flush = [&]() {
        if (pendingtarget && !pending.empty())
            pendingtarget->addevenradii(pending.data(), static_cast<qsizetype>(pending.size()), pendingfirst,
                                        pendingn);
        pending.clear();
        pendingtarget = nullptr;
    };
    // Points of the last format record when it is an ASCII one that the fast road may decode, else 0.
    int plainn = 0;

    auto finisheye = [&]() {
        flush();
        if (eyechar == QLatin1Char('R'))
            holdsright = rightlist->readcount() >= n;
        eyechar = QLatin1Char(' ');
        eyepending = false;
    };

    for (const QString &line : omalist) {
        const qsizetype eq = equalsat(line);
        const QStringView label = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        const bool isdata = same(label, labels.data);
        const bool isangle = same(label, labels.angle);
        const bool otherblock = blocks.otherblock(label);
        // Data and angle records are decoded from the line itself; the records read here need their value,
        // made once when first asked for.
        bool valuemade = false;
        auto value = [&]() -> const QString & {
            if (!valuemade) {
                valuetext = eq < 0 ? QString() : line.mid(eq + 1);
                valuemade = true;
            }
            return valuetext;
        };

        // Data and angle records carry none of the labels below.
        if (!isdata && !isangle) {
            // Values beside the trace.
            if (same(label, QLatin1StringView("DRILL")) || same(label, QLatin1StringView("DRILLE"))) {
                drawdrilllist.append(line);
            } else if (same(label, QLatin1StringView("DBL"))) {
                QString part = value();
                const qsizetype p = value().indexOf(QLatin1Char(';'));
                if (p >= 0) {
                    part = value().left(p);
                    const QString leftpart = value().mid(p + 1);
                    if (part.isEmpty() && leftpart != QLatin1StringView("~"))
                        part = leftpart;
                }
                if (dbl == 0)
                    dbl = strtohundredths(part);
            } else if (samenocase(label, QLatin1StringView("_RETRACE"))) {
                retracesetting = value();
            } else if (same(label, QLatin1StringView("_JOBNUM"))) {
                loadedjobnum = value();
            } else if (same(label, QLatin1StringView("_PDOFFSET"))) {
                pdoffset = strtohundredths(value());
            } else if (same(label, QLatin1StringView("CRIBFMT"))) {
                n = strtointsafe(fieldof(value(), 2));
                cribpending = true;
            } else if (same(label, QLatin1StringView("CIRC"))) {
                const qsizetype p = value().indexOf(QLatin1Char(';'));
                if (p < 0) {
                    rightcirc = strtohundredths(value());
                } else {
                    rightcirc = strtohundredths(value().left(p));
                    leftcirc = strtohundredths(value().mid(p + 1, 30));
                }
            } else if (samenocase(label, QLatin1StringView("FCRV"))) {
                readpair(value(), rightfcrv, leftfcrv);
            } else if (samenocase(label, QLatin1StringView("ZTILT"))) {
                readpair(value(), rightztilt, leftztilt);
            }

            // Format records.
            if (samenocase(label, labels.format)) {
                n = strtointsafe(fieldof(value(), 2));
                lastformat = value();
                const ttrcfmtsetting setting(value());
                lastformatascii = setting.trcfmtmode == QLatin1Char('1');
                plainn = lastformatascii && setting.points > 0 ? setting.points : 0;
                zfmtlabel = same(label, QLatin1StringView("ZFMT"));
            }
            if (same(label, labels.format)) {
                if (eyepending)
                    finisheye();
                const QString eyefield = fieldof(value(), 4);
                eyechar = eyefield.isEmpty() ? QChar() : eyefield.at(0);
                tradiilist *eye = eyechar == QLatin1Char('R')   ? rightlist
                                  : eyechar == QLatin1Char('L') ? leftlist
                                                                : nullptr;
                if (eye) {
                    if (!eye->trcfmtstr.isEmpty())
                        eye->multipletrcfmt = true;
                    eye->trcfmtstr = value();
                    if (!eye->supportedTrcFrmt())
                        eye->invalidtrcfrmt = true;
                }
                cribpending = false;
            }
            if (same(label, QLatin1StringView("ZFMT")))
                cribpending = false;
        }

        // Data and angle records.
        if ((isdata || isangle) && line.size() > 2 && !cribpending && !otherblock) {
            tradiilist *target = eyechar == QLatin1Char('R') ? rightlist : leftlist;
            recordsread &records = target == rightlist ? rightrecords : leftrecords;
            if (pendingtarget != target)
                flush();
            if (!eyepending) {
                target->clear();
                records.reset();
            }
            target->Zdata = zfmtlabel;
            bool ok = true;
            bool done = false;
            if (isdata && plainn > 0) {
                // A plain record decoded straight from the line, as decodetracerecord would.
                const qint64 held = target->readcount() + static_cast<qint64>(pending.size());
                if (held >= plainn && !target->checkinggoodtrace) {
                    records.addfields(line, -1, 0);
                    done = true;
                } else {
                    const auto *text = reinterpret_cast<const char16_t *>(line.constData());
                    const size_t before = pending.size();
                    const int fields = plainvalues(text + eq + 1, text + line.size(), &pending);
                    if (fields >= 0) {
                        if (before == 0) {
                            pendingtarget = target;
                            pendingfirst = held;
                            pendingn = plainn;
                            if (held == 0)
                                target->radiilist.reserve(std::min(plainn, 8192));
                        }
                        records.addfields(line, fields, fields);
                        done = true;
                    }
                }
            }
            if (!done) {
                valuebytes(line, eq + 1, bytes);
                if (isdata) {
                    flush();
                    const int before = target->readcount();
                    ok = decodetracerecord(*target, bytes, lastformat);
                    records.add(line, bytes, lastformatascii, target->readcount() - before);
                } else {
                    ok = decodeanglerecord(eyechar == QLatin1Char('R') ? rightangles : leftangles, bytes,
                                           lastformat);
                }
            }
            if (!ok) {
                flush();
                return false;
            }
            eyepending = true;
            lasttarget = target;
        } else if (!line.isEmpty() && eyepending) {
            finisheye();
        }
    }
    if (eyepending)
        finisheye();

    radiilist.clear();
    xlist.clear();
    ylist.clear();
    bool rightanglesapplied = false;
    bool leftanglesapplied = false;
    if (lasttarget) {
        if (dbl != 0)
            lasttarget->dbl = dbl;
        // Each eye takes its own angles.
        if (holdsright || lasttarget == rightlist) {
            applyangles(*rightlist, rightangles);
            rightanglesapplied = true;
        } else {
            applyangles(*leftlist, leftangles);
            leftanglesapplied = true;
        }
        if (holdsright) {
            radiilist = rightlist->radiilist;
        } else {
            if (lasttarget->drawdrilllist.isEmpty())
                lasttarget->drawdrilllist = drawdrilllist;
            mirrorshape(*lasttarget);
        }
    }

    auto settle = [&](tradiilist &eye, int circ, int crv, int tilt, bool given, bool applied,
                      const QList<int> &angles) {
        const int count = eye.readcount();
        if (count > 10) {
            eye.fcirc = circ;
            eye.omacirc = circ;
            eye.fcrv = crv;
            eye.ztilt = tilt;
            if (eye.dbl == 0)
                eye.dbl = dbl;
            if (count != n && n != 0) {
                eye.invalidnumberofpoints = true;
                eye.errordetail =
                    eye.trcfmtstr + QStringLiteral(" Points=") + QString::asprintf("%6d", count);
            }
        }
        // Each eye takes its angles once, also when it was not the last one decoded.
        if (given && !applied)
            applyangles(eye, angles);
    };
    settle(*rightlist, rightcirc, rightfcrv, rightztilt, callergaveright, rightanglesapplied, rightangles);
    settle(*leftlist, leftcirc, leftfcrv, leftztilt, callergaveleft, leftanglesapplied, leftangles);

    const tradiilist &shown = holdsright ? *rightlist : *leftlist;
    fcirc = shown.fcirc;
    omacirc = shown.omacirc;
    fcrv = shown.fcrv;
    ztilt = shown.ztilt;
    trcfmtstr = shown.trcfmtstr;

    if (!drawdrilllist.isEmpty()) {
        if (rightlist->readcount() > 10) {
            rightlist->drilleye = QLatin1Char('R');
            rightlist->drawdrilllist = drawdrilllist;
        }
        if (leftlist->readcount() > 10) {
            leftlist->drilleye = QLatin1Char('L');
            leftlist->drawdrilllist = drawdrilllist;
        }
    }
    rightrecords.keepin(*rightlist, !trcfmt);
    leftrecords.keepin(*leftlist, !trcfmt);
    return readcount() > 0;
}

bool tradiilist::extractradiilistfromomalist(const QStringList &omalist, bool trcfmt)
{
    return extractradiilistfromomalist2(omalist, nullptr, nullptr, trcfmt);
}

bool tradiilist::extractradiilistfromomafile(const QString &datafilename, bool trcfmt)
{
    dbl = 0;
    tomafileobj job;
    if (!job.readomafile(datafilename))
        return false;
    job.omastrtolist();
    retracesetting = job.findvalue(QStringLiteral("_RETRACE"));
    loadedjobnum = job.findvalue(QStringLiteral("_JOBNUM"));
    return extractradiilistfromomalist(job.omalist, trcfmt);
}

bool tradiilist::extractradiilistfromomafile2(const QString &datafilename, tradiilist *rightlist,
                                              tradiilist *leftlist, bool trcfmt)
{
    dbl = 0;
    tomafileobj job;
    bool result = false;
    if (job.readomafile(datafilename)) {
        job.omastrtolist();
        retracesetting = job.findvalue(QStringLiteral("_RETRACE"));
        loadedjobnum = job.findvalue(QStringLiteral("_JOBNUM"));
        result = extractradiilistfromomalist2(job.omalist, rightlist, leftlist, trcfmt);
    }
    extractframedata(job.omalist);
    return result;
}

void tradiilist::extractframedata(const QStringList &omalist)
{
    framename = listvalue(omalist, QLatin1StringView("FRAM"));
    framebridge = strtointsafe(listvalue(omalist, QLatin1StringView("BRGSIZ")));
    frameeye = strtointsafe(listvalue(omalist, QLatin1StringView("EYESIZ")));
    frameftyp = strtointsafe(listvalue(omalist, QLatin1StringView("FTYP")));
    frameetyp = strtointsafe(listvalue(omalist, QLatin1StringView("ETYP")));
    frametypecode = listvalue(omalist, QLatin1StringView("_FTYPECODE"));
    frameqvltype = labframetype(frameftyp, frameetyp, frametypecode);
}

bool tradiilist::extractanglelistfromomalist2(const QStringList &omalist, QStringList &rightlist,
                                              QStringList &leftlist, bool trcfmt)
{
    const passlabels labels = labelsof(trcfmt);
    QStringList *selected = nullptr;
    bool found = false;
    trecordblocks blocks;
    for (const QString &line : omalist) {
        const QStringView label = labelof(line);
        if (blocks.otherblock(label))
            continue;
        if (same(label, labels.format)) {
            const QString eyefield = fieldof(valueof(line), 4);
            selected = eyefield.startsWith(QLatin1Char('R')) ? &rightlist : &leftlist;
            selected->clear();
        } else if (same(label, labels.angle) && line.size() > 2) {
            if (!selected)
                return false;
            selected->append(line);
            found = true;
        }
    }
    return found;
}

bool tradiilist::passradiilisttoomalist2(QStringList &omalist, tradiilist *rightlist, tradiilist *leftlist,
                                         bool trcfmt)
{
    const passlabels labels = labelsof(trcfmt);
    const bool writeright = rightlist && rightlist->readcount() > 10;
    const bool writeleft = leftlist && leftlist->readcount() > 10;

    // Old trace records go; the new ones take the place of the first of them (the fourth line when
    // there was none, or the end of a shorter list). They are gathered in added and put in at the end:
    // none of them carries a label that is looked up or replaced in between. Data records of other
    // blocks stay with their block.
    qsizetype at = -1;
    qsizetype kept = 0;
    bool keptotherdata = false;
    trecordblocks blocks;
    for (qsizetype i = 0; i < omalist.size(); ++i) {
        const QStringView label = labelof(omalist.at(i));
        const bool otherdata = blocks.otherblock(label) && trecordblocks::isdatalabel(label);
        keptotherdata = keptotherdata || otherdata;
        if (!otherdata && replacedlabel(label, trcfmt)) {
            if (at < 0)
                at = i;
            continue;
        }
        if (kept != i)
            omalist[kept] = std::move(omalist[i]);
        ++kept;
    }
    if (kept < omalist.size())
        omalist.resize(kept);
    QStringList added;
    auto insertadded = [&]() {
        qsizetype pos = std::min(at < 0 ? qsizetype(3) : at, omalist.size());
        if (added.isEmpty())
            return;
        // Never between another block's format record and its data, which would then follow the trace.
        if (keptotherdata) {
            trecordblocks before;
            for (qsizetype i = 0; i < pos; ++i)
                before.otherblock(labelof(omalist.at(i)));
            while (pos < omalist.size()) {
                const QStringView label = labelof(omalist.at(pos));
                if (!before.otherblock(label) || !trecordblocks::isdatalabel(label))
                    break;
                ++pos;
            }
        }
        // Appended, then turned into place: the records are moved, never copied.
        const qsizetype oldsize = omalist.size();
        omalist.reserve(oldsize + added.size());
        for (QString &line : added)
            omalist.append(std::move(line));
        if (pos < oldsize)
            std::rotate(omalist.begin() + pos, omalist.begin() + oldsize, omalist.end());
    };

    auto writeeye = [&](tradiilist &eye, QChar eyeletter) {
        bool binary = false;
        if (!eye.trcfmtstr.isEmpty()) {
            ttrcfmtsetting fmt(eye.trcfmtstr);
            fmt.points = eye.readcount();
            fmt.eye = eyeletter;
            if (fmt.trcfmtmode != QLatin1Char('3'))
                fmt.trcfmtmode = QLatin1Char('1');
            if (fmt.source.isNull())
                fmt.source = QLatin1Char('F');
            fmt.encodetrcfmtstr(eye.trcfmtstr);
            binary = fmt.trcfmtmode == QLatin1Char('3');
        } else {
            eye.trcfmtstr = QStringLiteral("1;") + inttostrsafe(eye.readcount()) + QStringLiteral(";E;") +
                            eyeletter + QStringLiteral(";F");
        }
        added.append(labels.format + QLatin1Char('=') + eye.trcfmtstr);
        if (binary) {
            QByteArray bytes;
            eye.makebinaryradiilist(bytes, trcfmt);
            added.append(QString::fromLatin1(bytes));
        } else if (eye.sourcerecordsfit(trcfmt)) {
            added.append(eye.sourcerecords);
        } else {
            QStringList data;
            eye.makeasciiradiilist(data, trcfmt);
            added.append(std::move(data));
        }
    };
    if (writeright)
        writeeye(*rightlist, QLatin1Char('R'));
    if (writeleft)
        writeeye(*leftlist, QLatin1Char('L'));
    if (!trcfmt) {
        insertadded();
        return true;
    }

    QString hbox[2], vbox[2], circ[2];
    tradiilist *eyes[2] = {writeright ? rightlist : nullptr, writeleft ? leftlist : nullptr};
    for (int i = 0; i < 2; ++i) {
        if (!eyes[i])
            continue;
        if (eyes[i]->a == 0)
            eyes[i]->findabed();
        hbox[i] = twodecimals(eyes[i]->a);
        vbox[i] = twodecimals(eyes[i]->b);
        circ[i] = twodecimals(eyes[i]->circ());
    }
    // Every box record went with the old trace records, so the new ones are always added.
    added.append(QStringLiteral("HBOX=") + hbox[0] + QLatin1Char(';') + hbox[1]);
    added.append(QStringLiteral("VBOX=") + vbox[0] + QLatin1Char(';') + vbox[1]);
    added.append(QStringLiteral("CIRC=") + circ[0] + QLatin1Char(';') + circ[1]);

    // The records that are changed in place, found in one pass: the first DBL, the last FCRV and ZTILT.
    int dblpos = -1;
    int fcrvpos = -1;
    int ztiltpos = -1;
    for (qsizetype i = 0; i < omalist.size(); ++i) {
        const qsizetype eq = equalsat(omalist.at(i));
        if (eq < 3 || eq > 5)
            continue;
        const QStringView label = QStringView(omalist.at(i)).left(eq);
        if (dblpos < 0 && samenocase(label, QLatin1StringView("DBL")))
            dblpos = int(i);
        else if (samenocase(label, QLatin1StringView("FCRV")))
            fcrvpos = int(i);
        else if (samenocase(label, QLatin1StringView("ZTILT")))
            ztiltpos = int(i);
    }

    int bridge = 0;
    if (rightlist && rightlist->dbl != 0)
        bridge = rightlist->dbl;
    else if (leftlist)
        bridge = leftlist->dbl;
    if (bridge != 0) {
        if (dblpos >= 0)
            omalist[dblpos] = labelof(omalist.at(dblpos)).toString() + QLatin1Char('=') + twodecimals(bridge);
        else
            added.append(QStringLiteral("DBL=") + twodecimals(bridge));
    }

    // Frame curve and tilt: "?" stands for an eye without a value.
    auto writepair = [&](QLatin1StringView label, int tradiilist::*field, int pos) {
        const int r = rightlist ? rightlist->*field : notgiven;
        const int l = leftlist ? leftlist->*field : notgiven;
        if (r == notgiven && l == notgiven)
            return;
        const QString rtext = r == notgiven ? QStringLiteral("?") : twodecimals(r);
        const QString ltext = l == notgiven ? QStringLiteral("?") : twodecimals(l);
        const QString line = label + QLatin1Char('=') + rtext + QLatin1Char(';') + ltext;
        if (pos >= 0)
            omalist[pos] = line;
        else
            added.append(line);
    };
    writepair(QLatin1StringView("FCRV"), &tradiilist::fcrv, fcrvpos);
    writepair(QLatin1StringView("ZTILT"), &tradiilist::ztilt, ztiltpos);
    insertadded();
    return true;
}
