#include "tracedata/tracecodecs.h"

#include "foundation/conversions.h"
#include "foundation/stringlists.h"
#include "tracedata/radiilist.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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

// Writes the byte as stuffed data; returns the new end.
char *putstuffed(char *out, unsigned char byte)
{
    if (isstuffedbyte(byte)) {
        *out++ = char(esc);
        *out++ = char(byte ^ 0x80);
    } else {
        *out++ = char(byte);
    }
    return out;
}

void appendint16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// "00" to "99".
constexpr auto digitpairs = [] {
    std::array<char16_t, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
        pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
    }
    return pairs;
}();

char16_t *putpair(char16_t *out, unsigned v)
{
    std::memcpy(out, &digitpairs[2 * v], 2 * sizeof(char16_t));
    return out + 2;
}

// Writes the decimal text of a value kept as a number (-9999 to 99999); returns the new end.
char16_t *putvalue(char16_t *out, int value)
{
    if (value < 0) {
        *out++ = u'-';
        value = -value;
    }
    const auto v = static_cast<unsigned>(value);
    if (v < 10) {
        *out = static_cast<char16_t>(u'0' + v);
        return out + 1;
    }
    if (v < 100)
        return putpair(out, v);
    if (v >= 10000) {
        *out++ = static_cast<char16_t>(u'0' + v / 10000);
        out = putpair(out, v / 100 % 100);
    } else if (v >= 1000) {
        out = putpair(out, v / 100);
    } else {
        *out++ = static_cast<char16_t>(u'0' + v / 100);
    }
    return putpair(out, v % 100);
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
    // The records of a trace pass the same text, most often the very same string.
    const bool same =
        last.valid &&
        ((last.trcfmt.constData() == trcfmt.constData() && last.trcfmt.size() == trcfmt.size()) ||
         last.trcfmt == trcfmt);
    if (!same) {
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
    // The first radius as a decimal number: an entry whose text is not one (taken whole from a line)
    // would otherwise be written as it stands and read back as another radius.
    QString text = QString::number(shape.extractradiuselement(0));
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
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qsizetype stuffed = 0;
    for (qsizetype i = 0; i < n; ++i)
        stuffed += isstuffedbyte(in[i]) ? 1 : 0;
    if (stuffed == 0)
        return data;
    QByteArray out(n + stuffed, Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < n; ++i)
        p = putstuffed(p, in[i]);
    return out;
}

QByteArray unstufftracebytes(const QByteArray &data)
{
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    QByteArray out(n, Qt::Uninitialized);
    char *const begin = out.data();
    char *p = begin;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] != esc) {
            *p++ = char(in[i]);
        } else if (i + 1 < n) {
            ++i;
            *p++ = char(in[i] & 0x7F);
        }
    }
    out.truncate(p - begin);
    return out;
}

// ---- Decoders -------------------------------------------------------------------------------------------

namespace
{

// The decoders hand each value to put(int).

template <typename Put> void asciiradii(const QByteArray &value, Put &&put)
{
    if (!std::memchr(value.constData(), '"', static_cast<size_t>(value.size()))) {
        // Without quotes the fields are the plain runs between ';' (a final empty one adds nothing).
        const char *begin = value.constData();
        const char *const end = begin + value.size();
        auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
        while (begin < end) {
            // Nearly every field is four digits (a radius in hundredths of a millimetre), or a few.
            if (end - begin >= 4 && digit(begin[0]) <= 9 && digit(begin[1]) <= 9 && digit(begin[2]) <= 9 &&
                digit(begin[3]) <= 9 && (end - begin == 4 || begin[4] == ';')) {
                put(static_cast<int>(digit(begin[0]) * 1000 + digit(begin[1]) * 100 + digit(begin[2]) * 10 +
                                     digit(begin[3])));
                begin = end - begin == 4 ? end : begin + 5;
                continue;
            }
            const char *p = begin;
            int v = 0;
            while (p < end && p - begin < 9 && static_cast<unsigned>(*p - '0') <= 9) {
                v = v * 10 + (*p - '0');
                ++p;
            }
            if (p > begin && (p == end || *p == ';')) {
                put(v);
                begin = p == end ? end : p + 1;
                continue;
            }
            const char *stop = std::find(p, end, ';');
            put(wholenumber(begin, stop));
            begin = stop == end ? end : stop + 1;
        }
        return;
    }
    QStringList fields;
    strtolist(QString::fromLatin1(value), fields, QLatin1Char(';'));
    for (const QString &field : fields)
        put(strtointsafe(field));
}

template <typename Put> void bytediffradii(const QByteArray &data, qsizetype maxvalues, Put &&put)
{
    const qsizetype n = data.size();
    if (n < 2)
        return;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    int radius = wrap16(bytes[0] | (bytes[1] << 8));
    put(radius);
    qsizetype given = 1;
    qsizetype i = 2;
    while (i < n && given < maxvalues) {
        const unsigned char byte = bytes[i];
        if (byte == absoluteradius) {
            if (i + 2 >= n)
                break;
            radius = wrap16(bytes[i + 1] | (bytes[i + 2] << 8));
            i += 3;
        } else {
            radius = wrap16(qint64(radius) + static_cast<qint8>(byte));
            ++i;
        }
        put(radius);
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
template <typename Put> void packedradii(const QByteArray &data, Put &&put)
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
        put(previous);
    }
}

template <typename Put> void offsetradii(const QByteArray &data, qsizetype maxvalues, Put &&put)
{
    if (data.isEmpty())
        return;
    const qsizetype comma = data.indexOf(',');
    int radius = ansistrtointsafe(comma < 0 ? data : data.left(comma));
    put(radius);
    if (comma < 0)
        return;
    qsizetype given = 1;
    for (qsizetype i = comma + 1; i < data.size() && given < maxvalues; ++i, ++given) {
        radius = wrap16(qint64(radius) + byteat(data, i) - 127);
        put(radius);
    }
}

// Unstuffed data; data that holds no ESC is shared as it is.
QByteArray unstuffed(const QByteArray &data)
{
    return data.contains(char(esc)) ? unstufftracebytes(data) : data;
}

// The values of one record under a parsed setting; maxvalues limits modes '3' and 'B'.
template <typename Put> void decodevalues(QChar mode, const QByteArray &value, qsizetype maxvalues, Put &&put)
{
    switch (mode.unicode()) {
    case '1':
        asciiradii(value, put);
        break;
    case '3':
        bytediffradii(unstuffed(value), maxvalues, put);
        break;
    case '4':
        packedradii(unstuffed(value), put);
        break;
    case 'B':
        offsetradii(unstuffed(value), maxvalues, put);
        break;
    default:
        break;
    }
}

} // namespace

void decodeasciiradii(const QByteArray &value, QList<int> &values)
{
    asciiradii(value, [&values](int v) { values.append(v); });
}

void decodebytediffradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values)
{
    bytediffradii(data, maxvalues, [&values](int v) { values.append(v); });
}

void decodepackedradii(const QByteArray &data, QList<int> &values)
{
    packedradii(data, [&values](int v) { values.append(v); });
}

void decodeoffsetradii(const QByteArray &data, qsizetype maxvalues, QList<int> &values)
{
    offsetradii(data, maxvalues, [&values](int v) { values.append(v); });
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
    // The first record of a trace makes room for the points its format announces (within reason; a
    // larger trace grows as it comes).
    if (held == 0)
        target.radiilist.reserve(std::min<qsizetype>(n, 8192));
    // Values go to the shape in blocks, through a buffer on the stack.
    constexpr int blocksize = 256;
    int block[blocksize];
    int used = 0;
    qint64 next = held;
    auto flush = [&]() {
        target.addevenradii(block, used, next, n);
        next += used;
        used = 0;
    };
    decodevalues(mode, value, maxvalues, [&](int radius) {
        block[used++] = radius;
        if (used == blocksize)
            flush();
    });
    flush();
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
    decodevalues(mode, value, std::max<qsizetype>(1, qsizetype(n) - angles.size()),
                 [&angles](int v) { angles.append(v); });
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
    // The radius text of an entry: what follows its 7 angle characters, trimmed. A line of entries kept
    // as numbers is written straight into a buffer on the stack.
    datalist.reserve(datalist.size() + (count + 9) / 10);
    QString mixed;
    for (qsizetype i = 0; i < count; i += 10) {
        const qsizetype end = std::min(count, i + 10);
        char16_t buf[2 + 10 * 7];
        char16_t *p = buf;
        *p++ = trcfmt ? u'R' : u'Z';
        *p++ = u'=';
        for (qsizetype k = i; k < end; ++k) {
            const tentrylist::item &it = radiilist.items[static_cast<size_t>(k)];
            if (it.istext()) {
                p = nullptr;
                break;
            }
            if (k > i)
                *p++ = u';';
            p = putvalue(p, it.value);
        }
        if (p) {
            datalist.append(QString(reinterpret_cast<const QChar *>(buf), p - buf));
            continue;
        }
        mixed.truncate(0);
        mixed.append(trcfmt ? QLatin1StringView("R=") : QLatin1StringView("Z="));
        radiilist.appendvaluetexts(i, end, QLatin1Char(';'), mixed);
        datalist.append(QString(mixed.constData(), mixed.size()));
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
    // The label, then encodebytediffradii's bytes stuffed as they are written: at most three bytes a
    // radius, each of them perhaps two.
    const qsizetype count = std::max(readcount(), 0);
    thread_local std::vector<char> scratch;
    scratch.resize(static_cast<size_t>(2 + 6 * count + 4));
    char *const begin = scratch.data();
    char *p = begin;
    *p++ = trcfmt ? 'R' : 'Z';
    *p++ = '=';
    if (count > 0) {
        int previous = radiilist.value(0);
        p = putstuffed(p, static_cast<unsigned char>(previous & 0xFF));
        p = putstuffed(p, static_cast<unsigned char>((previous >> 8) & 0xFF));
        for (qsizetype i = 1; i < count; ++i) {
            const int radius = radiilist.value(i);
            const qint64 diff = qint64(radius) - previous;
            if (diff >= -127 && diff <= 127) {
                p = putstuffed(p, static_cast<unsigned char>(diff & 0xFF));
            } else {
                p = putstuffed(p, absoluteradius);
                p = putstuffed(p, static_cast<unsigned char>(radius & 0xFF));
                p = putstuffed(p, static_cast<unsigned char>((radius >> 8) & 0xFF));
            }
            previous = radius;
        }
    }
    datastr = QByteArray(begin, p - begin);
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
