#include "tracedata/tracecodecs.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "tracedata/radiilist.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{

constexpr unsigned char esc = 27;
constexpr unsigned char absoluteradius = 0x80;

// Blanks and control characters off both ends.
QString trimmedtext(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QChar firsttrimmedchar(const QString &field)
{
    const QString t = trimmedtext(field);
    return t.isEmpty() ? QChar() : t.at(0);
}

// As strtointsafe: a whole decimal number with an optional sign, blanks and control characters around
// it; 0 for anything else and outside the 32-bit range.
template <typename Char> int wholenumber(const Char *begin, const Char *end)
{
    auto code = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c); };
    while (begin < end && code(*begin) <= 32)
        ++begin;
    while (end > begin && code(end[-1]) <= 32)
        --end;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end)
        return 0;
    qint64 value = 0;
    for (; begin < end; ++begin) {
        if (*begin < '0' || *begin > '9')
            return 0;
        value = value * 10 + (*begin - '0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return value > std::numeric_limits<int>::max() ? 0 : int(value);
}

// Radii of the binary modes are kept to signed 16 bits, as the tracer sends them.
int wrap16(qint64 value)
{
    return static_cast<qint16>(static_cast<quint16>(value & 0xFFFF));
}

int clampedint(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

unsigned char byteat(const QByteArray &data, qsizetype i)
{
    return static_cast<unsigned char>(data.at(i));
}

void appendint16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Lines of up to ten values: label=v1;v2;...;v10. puttext(i, line) appends value i to the line.
// Each line is put together in one scratch buffer and copied out at its exact size.
template <typename Put>
void appendtenperline(QStringList &lines, QLatin1StringView label, qsizetype count, Put puttext)
{
    lines.reserve(lines.size() + (count + 9) / 10);
    QString line;
    for (qsizetype i = 0; i < count; i += 10) {
        line.truncate(0);
        line.append(label);
        line.append(QLatin1Char('='));
        const qsizetype end = std::min(count, i + 10);
        for (qsizetype k = i; k < end; ++k) {
            if (k > i)
                line.append(QLatin1Char(';'));
            puttext(k, line);
        }
        lines.append(QString(line.constData(), line.size()));
    }
}

// The first character above blank of a field, QChar(0) when there is none.
QChar firstsetchar(QStringView field)
{
    for (const QChar c : field) {
        if (c.unicode() > 32)
            return c;
    }
    return QChar();
}

// The values of one record under a parsed setting; maxvalues limits modes '3' and 'B'.
void decodevalues(QChar mode, const QByteArray &value, qsizetype maxvalues, QList<int> &values)
{
    switch (mode.unicode()) {
    case '1':
        decodeasciiradii(value, values);
        break;
    case '3':
        decodebytediffradii(unstufftracebytes(value), maxvalues, values);
        break;
    case '4':
        decodepackedradii(unstufftracebytes(value), values);
        break;
    case 'B':
        decodeoffsetradii(unstufftracebytes(value), maxvalues, values);
        break;
    default:
        break;
    }
}

bool hasdecoder(QChar mode)
{
    return mode == QLatin1Char('1') || mode == QLatin1Char('3') || mode == QLatin1Char('4') ||
           mode == QLatin1Char('B');
}

// Checks a record's trace-format text. ok is false for the texts that make the reading fail; n is the
// points field when a decoder applies, else 0.
void parserecordsetting(const QString &trcfmt, bool &ok, QChar &mode, int &n)
{
    ok = true;
    mode = QChar();
    n = 0;
    if (trcfmt.isEmpty())
        return;
    const ttrcfmtsetting fmt(trcfmt);
    if (fmt.trcfmtmode.isNull()) {
        ok = false;
        return;
    }
    if (!hasdecoder(fmt.trcfmtmode))
        return;
    if (fmt.points <= 0) {
        ok = false;
        return;
    }
    mode = fmt.trcfmtmode;
    n = fmt.points;
}

// Every data record of a trace names the same trace-format text, so the last one read is remembered.
void recordsetting(const QString &trcfmt, bool &ok, QChar &mode, int &n)
{
    struct remembered {
        QString trcfmt;
        bool ok = true;
        QChar mode;
        int n = 0;
        bool valid = false;
    };
    thread_local remembered last;
    if (!last.valid || last.trcfmt != trcfmt) {
        parserecordsetting(trcfmt, last.ok, last.mode, last.n);
        last.trcfmt = trcfmt;
        last.valid = true;
    }
    ok = last.ok;
    mode = last.mode;
    n = last.n;
}

QString radiistrof(const tradiilist &shape, bool DeltaMode)
{
    const int count = shape.readcount();
    if (count <= 0)
        return QString();
    QString text = shape.radiuselement(0);
    if (!DeltaMode) {
        for (int i = 1; i < count; ++i)
            text += QLatin1Char(';') + shape.radiuselement(i);
        return text;
    }
    if (shape.extractradiuselement(0) <= 500)
        return text;
    qint64 previous = shape.extractradiuselement(0);
    for (int i = 1; i < count; ++i) {
        const qint64 radius = shape.extractradiuselement(i);
        const qint64 diff = radius - previous;
        text += (diff >= 0 ? QStringLiteral("+") : QStringLiteral("-")) +
                QString::number(diff >= 0 ? diff : -diff);
        previous = radius;
    }
    return text;
}

} // namespace

// ---- ttrcfmtsetting -------------------------------------------------------------------------------------

void ttrcfmtsetting::clear()
{
    trcfmtmode = spacing = eye = source = QLatin1Char(' ');
    points = 0;
}

void ttrcfmtsetting::copyfrom(const ttrcfmtsetting &other)
{
    *this = other;
}

void ttrcfmtsetting::decodetrcfmtstr(const QString &text)
{
    // Without quotes the fields are the plain runs between ";" (decoded for every data record, so
    // without making strings); a missing field reads as an empty one.
    if (!text.contains(QLatin1Char('"'))) {
        QStringView part[5];
        QStringView rest(text);
        for (QStringView &field : part) {
            const qsizetype p = rest.indexOf(QLatin1Char(';'));
            field = p < 0 ? rest : rest.first(p);
            rest = p < 0 ? QStringView() : rest.sliced(p + 1);
        }
        trcfmtmode = firstsetchar(part[0]);
        if (trcfmtmode == QLatin1Char('0')) {
            points = 0;
            spacing = QLatin1Char('E');
            eye = QLatin1Char('B');
            source = QLatin1Char('F');
            return;
        }
        const char16_t *digits = reinterpret_cast<const char16_t *>(part[1].data());
        points = wholenumber(digits, digits + part[1].size());
        spacing = firstsetchar(part[2]);
        eye = firstsetchar(part[3]);
        source = firstsetchar(part[4]);
        return;
    }
    QStringList fields;
    strtolist(text, fields, QLatin1Char(';'));
    while (fields.size() < 4)
        fields << QString();
    trcfmtmode = firsttrimmedchar(fields.at(0));
    if (trcfmtmode == QLatin1Char('0')) {
        points = 0;
        spacing = QLatin1Char('E');
        eye = QLatin1Char('B');
        source = QLatin1Char('F');
        return;
    }
    points = strtointsafe(fields.at(1));
    spacing = firsttrimmedchar(fields.at(2));
    eye = firsttrimmedchar(fields.at(3));
    source = fields.size() > 4 ? firsttrimmedchar(fields.at(4)) : QChar();
}

void ttrcfmtsetting::encodetrcfmtstr(QString &text) const
{
    // A character 0 field counts as empty, so a missing mode is written as a single blank.
    text.clear();
    const QLatin1Char delimiter(';');
    adddelimfield(text, QString(trcfmtmode), delimiter);
    if (!supported())
        return;
    adddelimfield(text, inttostrsafe(points), delimiter);
    adddelimfield(text, QString(spacing), delimiter);
    adddelimfield(text, QString(eye), delimiter);
    if (!source.isNull())
        adddelimfield(text, QString(source), delimiter);
}

QString ttrcfmtsetting::encoded() const
{
    QString text;
    encodetrcfmtstr(text);
    return text;
}

bool ttrcfmtsetting::supported() const
{
    return trcfmtmode > QLatin1Char('0') && trcfmtmode < QLatin1Char('5');
}

// ---- Byte stuffing --------------------------------------------------------------------------------------

bool isstuffedbyte(unsigned char byte)
{
    switch (byte) {
    case 6:
    case 10:
    case 13:
    case 17:
    case 19:
    case 21:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}

QByteArray stufftracebytes(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 8);
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (isstuffedbyte(byte)) {
            out.append(char(esc));
            out.append(char(byte ^ 0x80));
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray unstufftracebytes(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const unsigned char byte = byteat(data, i);
        if (byte != esc) {
            out.append(char(byte));
        } else if (i + 1 < data.size()) {
            ++i;
            out.append(char(byteat(data, i) & 0x7F));
        }
    }
    return out;
}

// ---- Decoders -------------------------------------------------------------------------------------------

void decodeasciiradii(const QByteArray &value, QList<int> &values)
{
    if (!value.contains('"')) {
        // Without quotes the fields are the plain runs between ';' (a final empty one adds nothing).
        const char *begin = value.constData();
        const char *end = begin + value.size();
        while (begin < end) {
            const char *stop = std::find(begin, end, ';');
            values.append(wholenumber(begin, stop));
            begin = stop == end ? end : stop + 1;
        }
        return;
    }
    QStringList fields;
    strtolist(QString::fromLatin1(value), fields, QLatin1Char(';'));
    for (const QString &field : fields)
        values.append(strtointsafe(field));
}

void decodebytediffradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values)
{
    const qsizetype n = data.size();
    if (n < 2)
        return;
    int radius = wrap16(byteat(data, 0) | (byteat(data, 1) << 8));
    values.append(radius);
    qsizetype given = 1;
    qsizetype i = 2;
    while (i < n && given < maxvalues) {
        const unsigned char byte = byteat(data, i);
        if (byte == absoluteradius) {
            if (i + 2 >= n)
                break;
            radius = wrap16(byteat(data, i + 1) | (byteat(data, i + 2) << 8));
            i += 3;
        } else {
            radius = wrap16(qint64(radius) + static_cast<qint8>(byte));
            ++i;
        }
        values.append(radius);
        ++given;
    }
}

// The reader is at one of three widths and starts at 16 bits:
//  16 bits: an absolute radius, low byte first; -32768 switches to 8 bits.
//   8 bits: a signed difference that becomes the increment (the nibble sum restarts at 0);
//           -128 switches to 4 bits, -127 to 16 bits.
//   4 bits: 0..7 and 9..15 (-7..-1) are added to the nibble sum; the radius is the previous one plus the
//           increment plus the nibble sum. 8 switches to 8 bits.
// Units need not start at a byte boundary. A 16-bit unit that starts in the middle of a byte takes its
// first two nibbles as the low byte, as one at a boundary does.
void decodepackedradii(const QByteArray &data, QList<int> &values)
{
    const qsizetype nibbles = std::min(data.size(), packedradiimaxbytes) * 2;
    auto nibble = [&data](qsizetype p) {
        const unsigned char byte = byteat(data, p / 2);
        return p % 2 == 0 ? int(byte >> 4) : int(byte & 0x0F);
    };
    auto eightbits = [&nibble](qsizetype p) { return (nibble(p) << 4) | nibble(p + 1); };

    int width = 16;
    int previous = 0;
    int increment = 0;
    int nibblesum = 0;
    qsizetype p = 0;
    while (p + width / 4 <= nibbles) {
        if (width == 16) {
            const int value = wrap16(eightbits(p) | (eightbits(p + 2) << 8));
            p += 4;
            if (value == -32768) {
                width = 8;
                continue;
            }
            previous = value;
        } else if (width == 8) {
            const int value = static_cast<qint8>(eightbits(p));
            p += 2;
            if (value == -128) {
                width = 4;
                continue;
            }
            if (value == -127) {
                width = 16;
                continue;
            }
            increment = value;
            nibblesum = 0;
            previous = wrap16(qint64(previous) + increment);
        } else {
            const int value = nibble(p);
            p += 1;
            if (value == 8) {
                width = 8;
                continue;
            }
            nibblesum += value < 8 ? value : value - 16;
            previous = wrap16(qint64(previous) + increment + nibblesum);
        }
        values.append(previous);
    }
}

void decodeoffsetradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values)
{
    if (data.isEmpty())
        return;
    const qsizetype comma = data.indexOf(',');
    int radius = ansistrtointsafe(comma < 0 ? data : data.left(comma));
    values.append(radius);
    if (comma < 0)
        return;
    qsizetype given = 1;
    for (qsizetype i = comma + 1; i < data.size() && given < maxvalues; ++i, ++given) {
        radius = wrap16(qint64(radius) + byteat(data, i) - 127);
        values.append(radius);
    }
}

// ---- Encoder --------------------------------------------------------------------------------------------

QByteArray encodebytediffradii(const QList<int> &radii)
{
    QByteArray out;
    if (radii.isEmpty())
        return out;
    out.reserve(radii.size() + 8);
    appendint16(out, radii.first());
    for (qsizetype i = 1; i < radii.size(); ++i) {
        const qint64 diff = qint64(radii.at(i)) - radii.at(i - 1);
        if (diff >= -127 && diff <= 127) {
            out.append(char(diff & 0xFF));
        } else {
            out.append(char(absoluteradius));
            appendint16(out, radii.at(i));
        }
    }
    return out;
}

// ---- Data records ---------------------------------------------------------------------------------------

bool decodetracerecord(tradiilist &target, const QByteArray &value, const QString &trcfmt)
{
    bool ok = true;
    QChar mode;
    int n = 0;
    recordsetting(trcfmt, ok, mode, n);
    if (!ok || mode.isNull())
        return ok;
    const int held = std::max(target.readcount(), 0);
    if (held >= n && !target.checkinggoodtrace)
        return true;
    const qsizetype maxvalues = std::max<qsizetype>(1, qsizetype(n) - held);
    QList<int> values;
    values.reserve(std::min(maxvalues, value.size() + 1));
    decodevalues(mode, value, maxvalues, values);
    // The first record of a trace makes room for the points its format announces (within reason; a
    // larger trace grows as it comes).
    if (held == 0)
        target.radiilist.reserve(std::max(values.size(), std::min<qsizetype>(n, 8192)));
    qint64 count = held;
    for (const int radius : values)
        target.addradiilist(double(count++) / n * 360.0, radius);
    return true;
}

bool decodeanglerecord(QList<int> &angles, const QByteArray &value, const QString &trcfmt)
{
    bool ok = true;
    QChar mode;
    int n = 0;
    recordsetting(trcfmt, ok, mode, n);
    if (!ok || mode.isNull())
        return ok;
    if (angles.size() >= n)
        return true;
    decodevalues(mode, value, std::max<qsizetype>(1, qsizetype(n) - angles.size()), angles);
    return true;
}

// ---- Trace encodings of tradiilist ----------------------------------------------------------------------

bool tradiilist::unevenfmt() const
{
    return !trcfmtstr.isEmpty() && ttrcfmtsetting(trcfmtstr).spacing == QLatin1Char('U');
}

bool tradiilist::supportedTrcFrmt() const
{
    return !trcfmtstr.isEmpty() && ttrcfmtsetting(trcfmtstr).supported();
}

bool tradiilist::supportedZFrmt() const
{
    return supportedTrcFrmt();
}

bool tradiilist::binaryformat() const
{
    return !trcfmtstr.isEmpty() && ttrcfmtsetting(trcfmtstr).trcfmtmode != QLatin1Char('1');
}

bool tradiilist::patterntrace() const
{
    return !trcfmtstr.isEmpty() && ttrcfmtsetting(trcfmtstr).source == QLatin1Char('P');
}

void tradiilist::changetrcfmt(int npoints, bool binary)
{
    if (trcfmtstr.isEmpty())
        return;
    ttrcfmtsetting fmt(trcfmtstr);
    fmt.points = npoints;
    fmt.trcfmtmode = binary ? QLatin1Char('3') : QLatin1Char('1');
    fmt.encodetrcfmtstr(trcfmtstr);
}

bool tradiilist::makeasciiradiilist(QStringList &datalist, bool trcfmt)
{
    datalist.clear();
    const qsizetype count = radiilist.size();
    // The radius text of an entry: what follows its 7 angle characters, trimmed.
    {
        datalist.reserve(datalist.size() + (count + 9) / 10);
        QString line;
        for (qsizetype i = 0; i < count; i += 10) {
            line.truncate(0);
            line.append(trcfmt ? QLatin1StringView("R=") : QLatin1StringView("Z="));
            radiilist.appendvaluetexts(i, std::min(count, i + 10), QLatin1Char(';'), line);
            datalist.append(QString(line.constData(), line.size()));
        }
    }
    if (unevenfmt()) {
        appendtenperline(datalist, trcfmt ? QLatin1StringView("A") : QLatin1StringView("ZA"), count,
                         [this](qsizetype i, QString &line) {
                             const double hundredths = std::nearbyint(radiilist.angle(i) * 100.0);
                             const bool inrange = std::isfinite(hundredths) && std::fabs(hundredths) < 1e9;
                             line.append(QString::number(inrange ? int(hundredths) : 0));
                         });
    }
    return true;
}

bool tradiilist::makebinaryradiilist(QByteArray &datastr, bool trcfmt)
{
    const int count = std::max(readcount(), 0);
    QList<int> radii;
    radii.reserve(count);
    for (int i = 0; i < count; ++i)
        radii << extractradiuselement(i);
    datastr = trcfmt ? QByteArray("R=") : QByteArray("Z=");
    datastr += stufftracebytes(encodebytediffradii(radii));
    return true;
}

bool tradiilist::makeevenradiilist(QStringList &datalist, bool trcfmt)
{
    converttoeven();
    makeasciiradiilist(datalist, trcfmt);
    return true;
}

QString tradiilist::makeradiistr(bool DeltaMode)
{
    // Uneven traces are written from an evenly spaced copy; this shape stays as it is.
    if (unevenfmt()) {
        tradiilist even(*this);
        even.converttoeven();
        return radiistrof(even, DeltaMode);
    }
    return radiistrof(*this, DeltaMode);
}

void tradiilist::loadfromradiistr(const QString &text)
{
    radiilist.clear();
    QStringList items;
    if (text.contains(QLatin1Char(';'))) {
        strtolist(text, items, QLatin1Char(';'));
    } else if (!trimmedtext(text).isEmpty()) {
        // A run of signed differences: 2500+5-3 gives 2500, 2505, 2502.
        qint64 sum = 0;
        QString collected;
        for (const QChar c : text) {
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                sum += strtointsafe(collected);
                items << QString::number(clampedint(sum));
                collected = c;
            } else {
                collected += c;
            }
        }
        sum += strtointsafe(collected);
        items << QString::number(clampedint(sum));
    }

    if (items.size() > 2 && trimmedtext(items.at(0)).size() > 9 && trimmedtext(items.at(1)).size() > 9) {
        // Whole entries (angle and radius), taken as they are.
        for (const QString &item : std::as_const(items))
            radiilist << (item.size() < 12 ? trimmedtext(item).rightJustified(12, QLatin1Char(' ')) : item);
    } else {
        const qsizetype n = items.size();
        for (qsizetype k = 0; k < n; ++k)
            addradiilist(double(k) * 360.0 / double(n), strtointsafe(items.at(k)));
    }
    findabed();
}

QByteArray tradiilist::makejtsradiistr()
{
    QByteArray out;
    if (readcount() <= 0) {
        out = "0000,";
        out.append(1023, char(127));
        return out;
    }
    // A shape of another size is resampled as convertshape(1024) would do it on a copy, taking the
    // radii as its entries would read back, without making the copy's strings.
    std::vector<int> radii;
    if (readcount() != 1024) {
        radii = resampledradii(1024);
        straightlineresample = false;
        for (int &radius : radii) {
            if (radius < -9999 || radius > 99999)
                radius = extractradius(combineangleradius(0, radius));
        }
    } else {
        radii.reserve(1024);
        for (int i = 0; i < 1024; ++i)
            radii.push_back(extractradiuselement(i));
    }
    const qsizetype count = static_cast<qsizetype>(radii.size());
    int previous = radii.front();
    out = padleftzeros(inttostrsafe(previous), 4).toLatin1() + ',';
    out.reserve(out.size() + count);
    for (qsizetype i = 1; i < count; ++i) {
        const int radius = radii[static_cast<size_t>(i)];
        out.append(char((qint64(radius) - previous + 127) & 0xFF));
        previous = radius;
    }
    return out;
}
