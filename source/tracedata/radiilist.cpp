#include "tracedata/radiilist.h"
#include "tracedata/shapemath.h"

#include "tracedata/optics.h"

#include "foundation/conversions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>

namespace
{

using shapemath::degtorad;
using shapemath::normaliseangle;
using shapemath::roundint;

// Entries are made and read for every point of every trace, so they are written and parsed by hand
// rather than through the general formatting routines; the results are the same as "%7.3f%5d".

// Writes the integer right-aligned in at least `width` characters; returns the new end.
char16_t *putint(char16_t *out, long long value, int width)
{
    char16_t digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long u =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    const int len = n + (negative ? 1 : 0);
    for (int pad = len; pad < width; ++pad)
        *out++ = u' ';
    if (negative)
        *out++ = u'-';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

unsigned long long magnitude(long long v)
{
    return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

// Writes the digits of u so that they end just before end; returns where they start.
char16_t *putdigitsbefore(char16_t *end, unsigned long long u)
{
    do {
        *--end = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    return end;
}

QString makeentry(double angle, int value)
{
    // The angle in thousandths; printf's own rounding decides where the product lands on (or next
    // to) a half, as it may come from a value just below or above it.
    if (!(std::abs(angle) < 1e9))
        return QString::asprintf("%7.3f%5d", angle, value);
    const double scaled = angle * 1000.0;
    const long long v = std::llrint(scaled);
    if (std::abs(std::abs(scaled - static_cast<double>(v)) - 0.5) < 1e-6)
        return QString::asprintf("%7.3f%5d", angle, value);

    // Filled from the right: the value in at least 5 characters, then the angle in at least 7.
    char16_t buf[48];
    char16_t *const end = buf + std::size(buf);
    char16_t *p = putdigitsbefore(end, magnitude(value));
    if (value < 0)
        *--p = u'-';
    while (end - p < 5)
        *--p = u' ';
    char16_t *const angleend = p;
    const unsigned long long u = magnitude(v);
    const unsigned f = static_cast<unsigned>(u % 1000);
    *--p = static_cast<char16_t>(u'0' + f % 10);
    *--p = static_cast<char16_t>(u'0' + f / 10 % 10);
    *--p = static_cast<char16_t>(u'0' + f / 100);
    *--p = u'.';
    p = putdigitsbefore(p, u / 1000);
    if (v < 0 || (v == 0 && std::signbit(angle)))
        *--p = u'-';
    while (angleend - p < 7)
        *--p = u' ';
    return QString(reinterpret_cast<const QChar *>(p), end - p);
}

bool isdigit16(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A whole number right-aligned in c[0, n) as makeentry writes it: blanks, an optional "-", digits.
// False for anything else, which the general reader takes.
bool readrightaligned(const char16_t *c, int n, bool &negative, long long &magnitudeout)
{
    int i = 0;
    while (i < n && c[i] == u' ')
        ++i;
    negative = i < n && c[i] == u'-';
    if (negative)
        ++i;
    if (i == n)
        return false;
    long long m = 0;
    for (; i < n; ++i) {
        if (!isdigit16(c[i]))
            return false;
        m = m * 10 + (c[i] - u'0');
    }
    magnitudeout = m;
    return true;
}

// The angle text of an entry (its first 7 characters) with another integer behind it, written into
// buf (at least 24 characters); returns the length.
qsizetype putwithvalue(char16_t *buf, const QString &entry, int value)
{
    const qsizetype head = std::min<qsizetype>(7, entry.size());
    std::copy_n(reinterpret_cast<const char16_t *>(entry.constData()), head, buf);
    return putint(buf + head, value, 5) - buf;
}

QString withvalue(const QString &entry, int value)
{
    char16_t buf[40];
    const qsizetype len = putwithvalue(buf, entry, value);
    return QString(reinterpret_cast<const QChar *>(buf), len);
}

bool isblank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QStringView trimmedview(QStringView v)
{
    while (!v.isEmpty() && isblank(v.front()))
        v = v.mid(1);
    while (!v.isEmpty() && isblank(v.back()))
        v.chop(1);
    return v;
}

// Plain decimal text ([sign] digits [. digits]) read exactly; false for anything else.
bool parsedecimal(QStringView v, bool allowpoint, long long &mantissa, int &decimals)
{
    mantissa = 0;
    decimals = 0;
    bool negative = false;
    if (!v.isEmpty() && (v.front() == QLatin1Char('-') || v.front() == QLatin1Char('+'))) {
        negative = v.front() == QLatin1Char('-');
        v = v.mid(1);
    }
    int digits = 0;
    bool point = false;
    for (QChar c : v) {
        if (c == QLatin1Char('.') && allowpoint && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || ++digits > 15)
            return false;
        mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (point)
            ++decimals;
    }
    if (digits == 0)
        return false;
    if (negative)
        mantissa = -mantissa;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry lists

namespace
{

// The entry text of numbers that makeitem accepted: always 12 characters.
void canonicaltext(long long millis, int value, char16_t *buf)
{
    char16_t *const end = buf + 12;
    char16_t *p = putdigitsbefore(end, magnitude(value));
    if (value < 0)
        *--p = u'-';
    while (end - p < 5)
        *--p = u' ';
    char16_t *const angleend = p;
    const unsigned long long u = magnitude(millis);
    const unsigned f = static_cast<unsigned>(u % 1000);
    *--p = static_cast<char16_t>(u'0' + f % 10);
    *--p = static_cast<char16_t>(u'0' + f / 10 % 10);
    *--p = static_cast<char16_t>(u'0' + f / 100);
    *--p = u'.';
    p = putdigitsbefore(p, u / 1000);
    if (millis < 0)
        *--p = u'-';
    while (angleend - p < 7)
        *--p = u' ';
}

// The smallest and largest of n radii (n at least 1) and their largest step from a radius above 0
// (INT_MIN when there is none). Steps wrap as unsigned numbers do: they are exact for radii that differ
// by less than 2^31, which is all the caller uses them for.
struct radiirange {
    int lowest = 0;
    int highest = 0;
    int largeststep = INT_MIN;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
radiirange
rangeofradii(const int *radii, qsizetype n)
{
    // No step is -1 in the loop (steps are never below 0; an INT_MIN there keeps the loop from running on
    // several radii at once).
    int lowest = radii[0];
    int highest = radii[0];
    int largeststep = -1;
    for (qsizetype j = 1; j < n; ++j) {
        const int previous = radii[j - 1];
        const int radius = radii[j];
        lowest = std::min(lowest, radius);
        highest = std::max(highest, radius);
        const unsigned difference = static_cast<unsigned>(radius) - static_cast<unsigned>(previous);
        const int size = std::max(static_cast<int>(difference), static_cast<int>(0U - difference));
        largeststep = std::max(largeststep, previous > 0 ? size : -1);
    }
    return {lowest, highest, largeststep < 0 ? INT_MIN : largeststep};
}

} // namespace

tentrylist::tentrylist(const QStringList &texts)
{
    items.reserve(static_cast<size_t>(texts.size()));
    for (const QString &t : texts)
        push(itemfortext(t));
}

void tentrylist::clear()
{
    items.clear();
    odd.clear();
    inorder = true;
    changed();
}

quint64 tentrylist::stamp()
{
    static std::atomic<quint64> issued{0};
    if (stampvalue == 0)
        stampvalue = issued.fetch_add(1, std::memory_order_relaxed) + 1;
    return stampvalue;
}

tentrylist::item tentrylist::itemfortext(const QString &text)
{
    item it{};
    if (text.size() == 12 && makeitem(tradiilist::extractangle(text), tradiilist::extractradius(text), it)) {
        char16_t buf[12];
        canonicaltext(it.millis, it.value, buf);
        if (QStringView(buf, 12) == QStringView(text))
            return it;
    }
    odd.push_back(text);
    it = item{textmark, static_cast<int>(odd.size() - 1)};
    return it;
}

double tentrylist::textangle(const item &it) const
{
    return tradiilist::extractangle(odd[static_cast<size_t>(it.value)]);
}

int tentrylist::textvalue(const item &it) const
{
    return tradiilist::extractradius(odd[static_cast<size_t>(it.value)]);
}

void tentrylist::addastext(double angle, int value)
{
    append(tradiilist::combineangleradius(angle, value));
}

void tentrylist::addliketext(const tentrylist &from, qsizetype i, int value)
{
    append(withvalue(from.at(i), value));
}

void tentrylist::setvalue(qsizetype i, int value)
{
    item &it = items[static_cast<size_t>(i)];
    if (!it.istext() && value >= -9999 && value <= 99999) {
        it.value = value;
        replaced(static_cast<size_t>(i));
    } else {
        settext(i, withvalue(at(i), value));
    }
}

QString tentrylist::at(qsizetype i) const
{
    const item &it = items[static_cast<size_t>(i)];
    if (it.istext())
        return odd[static_cast<size_t>(it.value)];
    char16_t buf[12];
    canonicaltext(it.millis, it.value, buf);
    return QString(reinterpret_cast<const QChar *>(buf), 12);
}

void tentrylist::appendvaluetext(qsizetype i, QString &out) const
{
    const item &it = items[static_cast<size_t>(i)];
    if (it.istext()) {
        const QString &t = odd[static_cast<size_t>(it.value)];
        if (t.size() > 7)
            out.append(QStringView(t).sliced(7).trimmed());
        return;
    }
    char16_t buf[12];
    char16_t *const end = buf + std::size(buf);
    char16_t *p = putdigitsbefore(end, magnitude(it.value));
    if (it.value < 0)
        *--p = u'-';
    out.append(reinterpret_cast<const QChar *>(p), end - p);
}

void tentrylist::appendvaluetexts(qsizetype from, qsizetype end, QChar separator, QString &out) const
{
    // Numbers are gathered in a block on the stack and appended in one go.
    char16_t buf[256];
    qsizetype used = 0;
    auto flush = [&]() {
        out.append(reinterpret_cast<const QChar *>(buf), used);
        used = 0;
    };
    for (qsizetype i = from; i < end; ++i) {
        if (used > qsizetype(std::size(buf)) - 16)
            flush();
        if (i > from)
            buf[used++] = separator.unicode();
        const item &it = items[static_cast<size_t>(i)];
        if (it.istext()) {
            flush();
            appendvaluetext(i, out);
            continue;
        }
        char16_t digits[12];
        char16_t *const stop = digits + std::size(digits);
        char16_t *p = putdigitsbefore(stop, magnitude(it.value));
        if (it.value < 0)
            *--p = u'-';
        while (p < stop)
            buf[used++] = *p++;
    }
    flush();
}

QStringList tentrylist::texts() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

void tentrylist::settext(qsizetype i, const QString &text)
{
    item &it = items[static_cast<size_t>(i)];
    // A text kept for the entry gives its place to the new one, so editing does not pile texts up.
    const int slot = it.istext() ? it.value : -1;
    it = itemfortext(text);
    if (slot >= 0 && it.istext()) {
        odd[static_cast<size_t>(slot)] = std::move(odd.back());
        odd.pop_back();
        it.value = slot;
    }
    replaced(static_cast<size_t>(i));
}

void tentrylist::append(const QString &text)
{
    push(itemfortext(text));
}

void tentrylist::prepend(const QString &text)
{
    items.insert(items.begin(), itemfortext(text));
    replaced(0);
}

void tentrylist::removeAt(qsizetype i)
{
    // What was in order stays in order.
    items.erase(items.begin() + i);
    changed();
}

bool tentrylist::textless(const item &l, const item &r) const
{
    char16_t lb[12];
    char16_t rb[12];
    std::u16string_view lv;
    std::u16string_view rv;
    if (l.istext()) {
        const QString &t = odd[static_cast<size_t>(l.value)];
        lv = std::u16string_view(reinterpret_cast<const char16_t *>(t.constData()),
                                 static_cast<size_t>(t.size()));
    } else {
        canonicaltext(l.millis, l.value, lb);
        lv = std::u16string_view(lb, 12);
    }
    if (r.istext()) {
        const QString &t = odd[static_cast<size_t>(r.value)];
        rv = std::u16string_view(reinterpret_cast<const char16_t *>(t.constData()),
                                 static_cast<size_t>(t.size()));
    } else {
        canonicaltext(r.millis, r.value, rb);
        rv = std::u16string_view(rb, 12);
    }
    return lv < rv;
}

bool tentrylist::issorted() const
{
    return inorder || std::is_sorted(items.begin(), items.end(),
                                     [this](const item &l, const item &r) { return less(l, r); });
}

void tentrylist::sort()
{
    if (!issorted()) {
        std::sort(items.begin(), items.end(), [this](const item &l, const item &r) { return less(l, r); });
        changed();
    }
    inorder = true;
}

bool tentrylist::operator==(const tentrylist &other) const
{
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < items.size(); ++i) {
        const item &l = items[i];
        const item &r = other.items[i];
        if (!l.istext() && !r.istext()) {
            if (l.millis != r.millis || l.value != r.value)
                return false;
        } else if (at(static_cast<qsizetype>(i)) != other.at(static_cast<qsizetype>(i))) {
            return false;
        }
    }
    return true;
}

bool tentrylist::operator==(const QStringList &other) const
{
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (at(i) != other.at(i))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The shape

tradiilist::tradiilist()
{
    init();
}

void tradiilist::init()
{
    if (initrun)
        return;
    clear();
    polygondraw = true;
    borderdraw = true;
    checkinggoodtrace = false;
    drawcross = false;
    smoothingout = false;
    framename.clear();
    framebridge = 0;
    frameeye = 0;
    frameqvltype = 0;
    frameftyp = 0;
    frameetyp = 0;
    frametypecode.clear();
    clearerrors();
    drillcolor = 0;
    fixedcolor = 65280;
    shapecolor = 14799057;
    OutlineColor = 0;
    OutlineWidth = 1;
    GridX = 8000;
    GridY = 8000;
    drilleye = QLatin1Char('R');
    Zdata = false;
    drawinfo.hasdata = false;
    fcrv = 999999;
    ztilt = 999999;
    drawcentring = false;
    fixstart = 0;
    fixend = 0;
    initrun = true;
}

void tradiilist::clear()
{
    radiilist.clear();
    xlist.clear();
    ylist.clear();
    drawdrilllist.clear();
    drawedgeslist.clear();
    a = 0;
    b = 0;
    mina = 0;
    maxa = 0;
    minb = 0;
    maxb = 0;
    dbl = 0;
    ed = 0;
    fcirc = 0;
    omacirc = 0;
    longestradius = 0;
    longestradiusangle = 0;
    maxaptr = -1;
    minaptr = -1;
    maxbptr = -1;
    minbptr = -1;
    lastradiusadded = -1;
    lastjpegname.clear();
    lastjpegcirc = 0;
    lastjpegkey.clear();
    sourcerecords.clear();
    sourcestamp = 0;
}

void tradiilist::clearerrors()
{
    multipletrcfmt = false;
    multiplezfmt = false;
    invalidnumberofpoints = false;
    invalidradiifound = false;
    invalidzfound = false;
    invalidtrcfrmt = false;
    invalidzfrmt = false;
    errordetail.clear();
    maxradiusdiff = 0;
}

int tradiilist::readcount() const
{
    return static_cast<int>(radiilist.size());
}

QString tradiilist::combineangleradius(double angle, int radius)
{
    if (!std::isfinite(angle))
        angle = 0;
    return makeentry(angle, radius);
}

double tradiilist::extractangle(const QString &entry)
{
    // The usual entry: at most 3 characters of sign and degrees, the point, 3 decimals.
    if (entry.size() >= 7) {
        const char16_t *c = reinterpret_cast<const char16_t *>(entry.constData());
        bool negative = false;
        long long degrees = 0;
        if (c[3] == u'.' && isdigit16(c[4]) && isdigit16(c[5]) && isdigit16(c[6]) &&
            readrightaligned(c, 3, negative, degrees)) {
            const long long m = degrees * 1000 + (c[4] - u'0') * 100 + (c[5] - u'0') * 10 + (c[6] - u'0');
            return static_cast<double>(negative ? -m : m) / 1000.0;
        }
    }
    const QStringView text = trimmedview(QStringView(entry).left(7));
    long long mantissa = 0;
    int decimals = 0;
    if (parsedecimal(text, true, mantissa, decimals)) {
        static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        return static_cast<double>(mantissa) / powers[decimals];
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int tradiilist::extractradius(const QString &entry)
{
    // Characters 8 to 12; a longer value (out of the usual range) is read whole, within a bound that
    // keeps sums and differences of values inside an int.
    constexpr int bound = 9999999;
    if (entry.size() == 12) {
        bool negative = false;
        long long m = 0;
        if (readrightaligned(reinterpret_cast<const char16_t *>(entry.constData()) + 7, 5, negative, m))
            return static_cast<int>(negative ? -m : m);
    }
    const QStringView text = trimmedview(QStringView(entry).mid(7));
    long long mantissa = 0;
    int decimals = 0;
    if (parsedecimal(text, false, mantissa, decimals))
        return static_cast<int>(std::clamp<long long>(mantissa, -bound, bound));
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? std::clamp(v, -bound, bound) : 0;
}

QString tradiilist::radiuselement(int i) const
{
    if (i < 0 || i >= radiilist.size())
        return {};
    return radiilist.at(i).mid(7).trimmed();
}

QString tradiilist::angleelement(int i) const
{
    if (i < 0 || i >= radiilist.size())
        return {};
    return radiilist.at(i).left(7).trimmed();
}

int tradiilist::extractradiuselement(int i) const
{
    if (i < 0 || i >= radiilist.size())
        return 0;
    return radiilist.value(i);
}

double tradiilist::extractangleelement(int i) const
{
    if (i < 0 || i >= radiilist.size())
        return 0;
    return radiilist.angle(i);
}

void tradiilist::addradiilist(double angle, int radius)
{
    angle = normaliseangle(angle);
    if (radiilist.isEmpty())
        lastradiusadded = 0;
    if (!Zdata && (radius < 500 || radius > 4500))
        invalidradiifound = true;
    if (lastradiusadded > 0) {
        const long long step = std::llabs(static_cast<long long>(radius) - lastradiusadded);
        if (Zdata) {
            if (step > 50)
                invalidzfound = true;
        } else if (step > 200) {
            invalidradiifound = true;
        }
        if (step > maxradiusdiff)
            maxradiusdiff = static_cast<int>(std::min<long long>(step, INT_MAX));
    }
    lastradiusadded = radius;
    radiilist.add(angle, radius);
}

void tradiilist::addevenradii(const int *radii, qsizetype count, qint64 first, int npoints)
{
    // The entries of i / npoints x 360 degrees, i below npoints, as thousandths of a degree (-1 where
    // the entry is kept as text); a shape's records all share them, as do the shapes of one tracer.
    constexpr int mosttabled = 1 << 16;
    struct evensteps {
        int npoints = 0;
        std::vector<int> millis;
        bool rising = false;     // the angles that are numbers rise from each to the next
        bool allnumbers = false; // every angle is a number
    };
    thread_local evensteps steps;
    const bool tabled = npoints > 0 && npoints <= mosttabled && first >= 0;
    if (tabled && steps.npoints != npoints) {
        steps.millis.resize(static_cast<size_t>(npoints));
        steps.rising = true;
        steps.allnumbers = true;
        int previous = -1;
        for (int i = 0; i < npoints; ++i) {
            const double angle = normaliseangle(static_cast<double>(i) / npoints * 360.0);
            tentrylist::item it{};
            int millis = tentrylist::makeitem(angle, 0, it) ? it.millis : -1;
            if (millis < 0) {
                // Next to a half thousandth the entry text decides (and a radius in its columns does
                // not change the angle's text); it is made once here.
                tentrylist probe;
                probe.add(angle, 0);
                if (!probe.items.front().istext())
                    millis = probe.items.front().millis;
            }
            steps.millis[static_cast<size_t>(i)] = millis;
            steps.allnumbers = steps.allnumbers && millis >= 0;
            if (millis >= 0) {
                steps.rising = steps.rising && millis > previous;
                previous = millis;
            }
        }
        steps.npoints = npoints;
    }
    // Radii whose index is below npoints can take their entry from the table.
    const qsizetype tablecount =
        tabled ? static_cast<qsizetype>(std::clamp<qint64>(npoints - first, 0, count)) : 0;
    const int *const table = tablecount > 0 ? steps.millis.data() + first : nullptr;
    // Nearly always all the radii are one run: their smallest and largest radius and their largest step
    // (from a radius above 0) are worked out in one pass first, which also shows whether they are.
    int wholelowest = 0;
    int wholehighest = 0;
    int wholestep = INT_MIN;
    const bool alltabled = tablecount == count && count > 0 && steps.allnumbers;
    if (alltabled) {
        const radiirange range = rangeofradii(radii, count);
        wholelowest = range.lowest;
        wholehighest = range.highest;
        wholestep = range.largeststep;
    }
    const bool onerun = alltabled && wholelowest >= -9999 && wholehighest <= 99999;
    qsizetype k = 0;
    while (k < count) {
        // A run of entries kept as numbers: radii in range at tabled angles.
        qsizetype end = onerun ? count : k;
        while (end < tablecount && table[end] >= 0 && radii[end] >= -9999 && radii[end] <= 99999)
            ++end;
        if (end == k) {
            addradiilist(static_cast<double>(first + k) / npoints * 360.0, radii[k]);
            ++k;
            continue;
        }
        std::vector<tentrylist::item> &items = radiilist.items;
        const size_t base = items.size();
        if (base == 0)
            lastradiusadded = 0;
        const int *const run = radii + k;
        const qsizetype length = end - k;
        items.resize(base + static_cast<size_t>(length));
        tentrylist::item *const out = items.data() + base;
        for (qsizetype j = 0; j < length; ++j)
            out[j] = tentrylist::item{table[k + j], run[j]};

        // The checks of addradiilist over the whole run: its smallest and largest radius and its
        // largest step from a radius above 0 (radii of the run are small enough for int steps; a run
        // without such a step has INT_MIN).
        int lowest = run[0];
        int highest = run[0];
        int largeststep = INT_MIN;
        if (onerun) {
            lowest = wholelowest;
            highest = wholehighest;
            largeststep = wholestep;
        } else {
            for (qsizetype j = 1; j < length; ++j) {
                lowest = std::min(lowest, run[j]);
                highest = std::max(highest, run[j]);
                const int step = run[j - 1] > 0 ? std::abs(run[j] - run[j - 1]) : INT_MIN;
                largeststep = std::max(largeststep, step);
            }
        }
        if (lastradiusadded > 0) {
            const long long step = std::llabs(static_cast<long long>(run[0]) - lastradiusadded);
            largeststep = std::max(largeststep, static_cast<int>(std::min<long long>(step, INT_MAX)));
        }
        const bool steptoolarge = largeststep > (Zdata ? 50 : 200);
        if (!Zdata && (lowest < 500 || highest > 4500 || steptoolarge))
            invalidradiifound = true;
        if (Zdata && steptoolarge)
            invalidzfound = true;
        if (largeststep > maxradiusdiff)
            maxradiusdiff = largeststep;
        lastradiusadded = run[length - 1];

        // The order as push keeps it: rising angles with radii that are not negative are in order.
        const bool runinorder = length == 1 || (steps.rising && lowest >= 0);
        radiilist.inorder = radiilist.inorder && runinorder &&
                            (base == 0 || tentrylist::knowninorder(items[base - 1], out[0]));
        radiilist.changed();
        k = end;
    }
}

void tradiilist::keepsourcerecords(QStringList records, bool heights)
{
    sourcerecords = std::move(records);
    sourcestamp = radiilist.stamp();
    sourceheights = heights;
}

bool tradiilist::sourcerecordsfit(bool trcfmt) const
{
    if (sourcerecords.isEmpty() || sourcestamp != radiilist.stampvalue || sourceheights == trcfmt ||
        unevenfmt())
        return false;
    // An entry kept as text has its text in odd.
    return radiilist.odd.empty() || std::none_of(radiilist.items.begin(), radiilist.items.end(),
                                                 [](const tentrylist::item &it) { return it.istext(); });
}

void tradiilist::addxlist(int xval)
{
    xlist.append(QStringLiteral("       ") + QString::number(xval));
}

void tradiilist::addylist(int yval)
{
    ylist.append(QStringLiteral("       ") + QString::number(yval));
}

void tradiilist::load(const QStringList &entries)
{
    radiilist = entries;
    radiilist.sort();
    makexylists();
}

void tradiilist::copyradii(const tradiilist &other)
{
    radiilist = other.radiilist;
    if (other.xylistscurrent()) {
        // The other shape's x and y lists (and box) are what this shape would make of the same entries.
        xlist = other.xlist;
        ylist = other.ylist;
        xyradiistamp = other.xyradiistamp;
        xystampx = other.xystampx;
        xystampy = other.xystampy;
        boxstamp = other.boxstamp;
        box = other.box;
    }
    radiilist.sort();
    makexylists();
    dbl = other.dbl;
    a = other.a;
    b = other.b;
    upper = other.upper;
    lower = other.lower;
    nasal = other.nasal;
    temporal = other.temporal;
    fcirc = other.fcirc;
    omacirc = other.omacirc;
    if (trcfmtstr.isEmpty())
        trcfmtstr = other.trcfmtstr;
    drawdrilllist = other.drawdrilllist;
    fixstart = other.fixstart;
    fixend = other.fixend;
}

namespace
{

// Cosines and sines of the angles of the last shape boxed on this thread: shapes of one job, and the
// jobs of one tracer, nearly always have the same angles, so they are worked out once. Key is the
// angles in thousandths of a degree (entries kept as numbers) or as read (any other entries).
template <typename Key> struct directions {
    std::vector<Key> key;
    std::vector<double> cosines;
    std::vector<double> sines;

    // angleof(i) gives the angle of entry i, keyof(i) its key.
    template <typename KeyOf, typename AngleOf> void update(size_t n, KeyOf keyof, AngleOf angleof)
    {
        bool same = key.size() == n;
        for (size_t i = 0; i < n && same; ++i)
            same = key[i] == keyof(i);
        if (!same)
            refill(n, keyof, angleof);
    }
    template <typename KeyOf, typename AngleOf> void refill(size_t n, KeyOf keyof, AngleOf angleof)
    {
        key.resize(n);
        cosines.resize(n);
        sines.resize(n);
        for (size_t i = 0; i < n; ++i) {
            key[i] = keyof(i);
            const double t = angleof(i) * degtorad;
            cosines[i] = std::cos(t);
            sines[i] = std::sin(t);
        }
    }
};

// Radii up to this size, times a cosine or sine, round to an int without a check of each product.
constexpr int xyradiusbound = 1 << 30;

// xs[i] and ys[i] are cosines[i] and sines[i] times radii[i], rounded as roundint does, for radii
// within xyradiusbound. Boxing a shape spends much of its time here; where the processor can round in
// one instruction, a copy of the loop built for that is chosen when the program starts.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
void xyofradii(const double *cosines, const double *sines, const int *radii, int *xs, int *ys, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const double r = radii[i];
        xs[i] = static_cast<int>(std::nearbyint(cosines[i] * r));
        ys[i] = static_cast<int>(std::nearbyint(sines[i] * r));
    }
}

// A radius and the one opposite, added with an int's wrap-around.
inline int opposite(int r, int other)
{
    return static_cast<int>(static_cast<unsigned>(r) + static_cast<unsigned>(other));
}

// The box's extremes over the points that count (x below 5000; the others count as 0): each starts at 0,
// so a maximum is never below 0 and a minimum never above. Worked out apart from where they lie, so
// that the loop runs on several points at once.
struct extremes {
    int lowx = 0;
    int highx = 0;
    int lowy = 0;
    int highy = 0;
    int longest = 0;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
extremes
extremesof(const int *xs, const int *ys, const int *radii, size_t n)
{
    // Loads and selections without branches (a mask of all ones for a point that counts).
    int lowx = 0, highx = 0, lowy = 0, highy = 0, longest = 0;
    for (size_t i = 0; i < n; ++i) {
        const int counts = xs[i] < 5000 ? -1 : 0;
        const int x = xs[i] & counts;
        const int y = ys[i] & counts;
        const int r = radii[i] & counts;
        lowx = std::min(lowx, x);
        highx = std::max(highx, x);
        lowy = std::min(lowy, y);
        highy = std::max(highy, y);
        longest = std::max(longest, r);
    }
    return {lowx, highx, lowy, highy, longest};
}

// Over the first half of the points: the longest radius that counts, and the longest sum of a radius that
// counts and the one opposite it, below 10000 (the diameter); both start at 0. Sums wrap as an int's do.
struct halfextremes {
    int widest = 0;
    int diameter = 0;
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
halfextremes
halfextremesof(const int *xs, const int *radii, int half)
{
    int widest = 0, diameter = 0;
    for (int i = 0; i < half; ++i) {
        const int counts = xs[i] < 5000 ? -1 : 0;
        const int radius = radii[i];
        const int sum = opposite(radius, radii[i + half]);
        widest = std::max(widest, radius & counts);
        diameter = std::max(diameter, sum < 10000 ? sum & counts : 0);
    }
    return {widest, diameter};
}

// The first point that counts with values[i] equal to value; none when value is 0 (an extreme that no
// point moved from its start) or no point has it.
int firstcountingat(const int *xs, const int *values, int n, int value, int none)
{
    if (value == 0)
        return none;
    for (int i = 0; i < n; ++i) {
        if (values[i] == value && xs[i] < 5000)
            return i;
    }
    return none;
}

// Scratch numbers of the box, reused from shape to shape.
struct boxnumbers {
    std::vector<int> radii;
    std::vector<int> xs;
    std::vector<int> ys;
};

} // namespace

void tradiilist::makexylists()
{
    if (xylistscurrent())
        return;
    thread_local boxnumbers scratch;
    buildxylists(&scratch.radii, &scratch.xs, &scratch.ys);
}

// Sorts the radii and rebuilds the x and y lists; radii, xs and ys get the numbers of every entry.
void tradiilist::buildxylists(std::vector<int> *radii, std::vector<int> *xs, std::vector<int> *ys)
{
    radiilist.sort();
    const std::vector<tentrylist::item> &entries = radiilist.items;
    const size_t n = entries.size();
    radii->resize(n);
    xs->resize(n);
    ys->resize(n);
    int *const r = radii->data();
    int *const x = xs->data();
    int *const y = ys->data();

    // The radii, whether every entry is kept as numbers, and whether the angles are those of the
    // directions at hand.
    // (Differences and texts are gathered with | so that the loops run on several entries at once.)
    // One table per point count, as jobs of 360 and 1000 points come in turn; a count not held takes
    // the slots in turn.
    thread_local std::array<directions<int>, 4> bycount;
    thread_local size_t oldest = 0;
    directions<int> *held = nullptr;
    for (directions<int> &d : bycount) {
        if (d.key.size() == n) {
            held = &d;
            break;
        }
    }
    if (!held) {
        held = &bycount[oldest];
        oldest = (oldest + 1) % bycount.size();
    }
    directions<int> &bymillis = *held;
    int texts = 0;
    int otherangles = bymillis.key.size() == n ? 0 : 1;
    if (otherangles == 0) {
        const int *const key = bymillis.key.data();
        for (size_t i = 0; i < n; ++i) {
            texts |= entries[i].istext();
            otherangles |= key[i] ^ entries[i].millis;
            r[i] = entries[i].value;
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            texts |= entries[i].istext();
            r[i] = entries[i].value;
        }
    }
    const bool numbers = texts == 0;
    const bool sameangles = otherangles == 0;
    const double *cosines = nullptr;
    const double *sines = nullptr;
    // Entries kept as numbers hold values from -9999 to 99999; others are checked.
    bool smallradii = true;
    if (numbers) {
        if (!sameangles) {
            bymillis.refill(
                n, [&entries](size_t i) { return entries[i].millis; },
                [&entries](size_t i) { return static_cast<double>(entries[i].millis) / 1000.0; });
        }
        cosines = bymillis.cosines.data();
        sines = bymillis.sines.data();
    } else {
        thread_local directions<double> byangle;
        auto angleof = [this](size_t i) { return radiilist.angle(static_cast<qsizetype>(i)); };
        byangle.update(n, angleof, angleof);
        cosines = byangle.cosines.data();
        sines = byangle.sines.data();
        for (size_t i = 0; i < n; ++i) {
            r[i] = radiilist.value(static_cast<qsizetype>(i));
            smallradii = smallradii && r[i] >= -xyradiusbound && r[i] <= xyradiusbound;
        }
    }
    if (smallradii) {
        xyofradii(cosines, sines, r, x, y, n);
    } else {
        for (size_t i = 0; i < n; ++i) {
            x[i] = roundint(cosines[i] * r[i]);
            y[i] = roundint(sines[i] * r[i]);
        }
    }

    if (numbers) {
        // Every entry a number: the x and y entries take its angle, when they fit their columns. The
        // lists keep their room (and, being the same size, have nothing to make).
        int lowest = 0;
        int highest = 0;
        for (size_t i = 0; i < n; ++i) {
            lowest = std::min(lowest, std::min(x[i], y[i]));
            highest = std::max(highest, std::max(x[i], y[i]));
        }
        if (lowest >= -9999 && highest <= 99999) {
            for (tentrylist *list : {&xlist, &ylist}) {
                list->odd.clear();
                list->items.resize(n);
                // Entries of one angle may come in another order by x or y.
                list->inorder = false;
                list->changed();
            }
            tentrylist::item *const xi = xlist.items.data();
            tentrylist::item *const yi = ylist.items.data();
            for (size_t i = 0; i < n; ++i) {
                xi[i] = tentrylist::item{entries[i].millis, x[i]};
                yi[i] = tentrylist::item{entries[i].millis, y[i]};
            }
            keepxystamps();
            return;
        }
    }
    xlist.clear();
    ylist.clear();
    xlist.reserve(static_cast<qsizetype>(n));
    ylist.reserve(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) {
        xlist.addlike(radiilist, static_cast<qsizetype>(i), x[i]);
        ylist.addlike(radiilist, static_cast<qsizetype>(i), y[i]);
    }
    keepxystamps();
}

void tradiilist::keepxystamps()
{
    xyradiistamp = radiilist.stamp();
    xystampx = xlist.stamp();
    xystampy = ylist.stamp();
}

void tradiilist::setbox(const boxfound &found)
{
    mina = found.mina;
    maxa = found.maxa;
    minb = found.minb;
    maxb = found.maxb;
    minaptr = found.minaptr;
    maxaptr = found.maxaptr;
    minbptr = found.minbptr;
    maxbptr = found.maxbptr;
    maxradius = found.maxradius;
    maxradiusangle = found.maxradiusangle;
    longestradius = found.longestradius;
    longestradiusangle = found.longestradiusangle;
    ed = found.ed;
    edangle = found.edangle;
    a = maxa - mina;
    b = maxb - minb;
    upper = maxb;
    lower = std::abs(minb);
    nasal = maxa;
    temporal = -mina;
}

void tradiilist::makeradiilistfromxy()
{
    radiilist.clear();
    const qsizetype n = std::min(xlist.size(), ylist.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = xlist.value(i);
        const int y = ylist.value(i);
        const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
        addradiilist(pointangle(x, y), roundint(r));
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

void tradiilist::findabed()
{
    if (boxstamp != 0 && boxstamp == xyradiistamp && xylistscurrent()) {
        setbox(box);
        return;
    }
    thread_local boxnumbers scratch;
    buildxylists(&scratch.radii, &scratch.xs, &scratch.ys);
    const int *const radii = scratch.radii.data();
    const int *const xs = scratch.xs.data();
    const int *const ys = scratch.ys.data();
    // Worked out in locals and stored once at the end. Points at x 5000 or more do not count; as 0
    // they never win. Each extreme lies at the first point that reaches it.
    const int n = readcount();
    const extremes e = extremesof(xs, ys, radii, static_cast<size_t>(n));
    const int lowx = e.lowx, highx = e.highx, lowy = e.lowy, highy = e.highy, longest = e.longest;
    const int lowxat = firstcountingat(xs, xs, n, lowx, 0);
    const int highxat = firstcountingat(xs, xs, n, highx, 0);
    const int lowyat = firstcountingat(xs, ys, n, lowy, 0);
    const int highyat = firstcountingat(xs, ys, n, highy, 0);
    const int longestat = firstcountingat(xs, radii, n, longest, -1);
    const int half = n / 2;
    const halfextremes h = halfextremesof(xs, radii, half);
    const int widest = h.widest;
    const int widestat = firstcountingat(xs, radii, half, widest, -1);
    const int diameter = h.diameter;
    int diameterat = -1;
    for (int i = 0; diameter != 0 && i < half; ++i) {
        if (xs[i] < 5000 && opposite(radii[i], radii[i + half]) == diameter) {
            diameterat = i;
            break;
        }
    }
    boxfound found;
    found.mina = lowx;
    found.maxa = highx;
    found.minb = lowy;
    found.maxb = highy;
    found.minaptr = lowxat;
    found.maxaptr = highxat;
    found.minbptr = lowyat;
    found.maxbptr = highyat;
    found.maxradius = longest;
    found.maxradiusangle = longestat < 0 ? 0 : roundint(radiilist.angle(longestat) * 100);
    found.longestradius = widest;
    found.longestradiusangle = widestat < 0 ? 0 : roundint(radiilist.angle(widestat));
    found.ed = diameter;
    found.edangle = diameterat < 0 ? 0 : roundint(radiilist.angle(diameterat));
    box = found;
    boxstamp = xyradiistamp;
    setbox(found);
}

void tradiilist::findcirc()
{
    const int n = readcount();
    if (n == 0)
        return;
    // The circumference follows from the entries alone, so it is kept until they change.
    const quint64 stamp = radiilist.stamp();
    if (stamp == circstamp) {
        fcirc = circfound;
        return;
    }
    thread_local std::vector<double> angles;
    thread_local std::vector<double> radii;
    thread_local std::vector<double> lengths;
    angles.resize(static_cast<size_t>(n));
    radii.resize(static_cast<size_t>(n));
    lengths.resize(static_cast<size_t>(n));
    const std::vector<tentrylist::item> &entries = radiilist.items;
    if (std::none_of(entries.begin(), entries.end(),
                     [](const tentrylist::item &it) { return it.istext(); })) {
        for (int i = 0; i < n; ++i) {
            angles[i] = static_cast<double>(entries[i].millis) / 1000.0;
            radii[i] = entries[i].value;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            angles[i] = radiilist.angle(i);
            radii[i] = radiilist.value(i);
        }
    }
    const double even = 360.0 / n;
    // Entries a whole step apart are taken as evenly spaced (the texts hold three decimals);
    // any other spacing is measured from the entries' own angles.
    bool uneven = false;
    for (int i = 0; i < n && !uneven; ++i) {
        double step = (i + 1 < n ? angles[i + 1] : angles[0] + 360.0) - angles[i];
        if (std::abs(step - even) > 0.001)
            uneven = true;
    }
    // The length of each side, then their sum in order.
    if (uneven) {
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 < n ? i + 1 : 0;
            double step = angles[j] - angles[i];
            while (step < 0)
                step += 360.0;
            const double s = step * degtorad;
            const double dx = radii[j] * std::cos(s) - radii[i];
            const double dy = radii[j] * std::sin(s);
            lengths[i] = std::sqrt(dx * dx + dy * dy);
        }
    } else {
        const double c = std::cos(even * degtorad);
        const double sn = std::sin(even * degtorad);
        for (int i = 0; i + 1 < n; ++i) {
            const double dx = radii[i + 1] * c - radii[i];
            const double dy = radii[i + 1] * sn;
            lengths[i] = std::sqrt(dx * dx + dy * dy);
        }
        const double dx = radii[0] * c - radii[n - 1];
        const double dy = radii[0] * sn;
        lengths[n - 1] = std::sqrt(dx * dx + dy * dy);
    }
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += lengths[i];
    if (!std::isfinite(sum) || sum >= static_cast<double>(INT_MAX))
        fcirc = 0;
    else
        fcirc = roundint(sum);
    circstamp = stamp;
    circfound = fcirc;
}

int tradiilist::circ()
{
    if (omacirc != 0)
        return omacirc;
    findcirc();
    return fcirc;
}

int tradiilist::searchradiusforangle(double angle) const
{
    const int n = static_cast<int>(radiilist.size());
    if (n <= 9)
        return 0;
    angle = normaliseangle(angle);

    // Evenly spaced shapes have the entry for the angle at its proportional index; past the last
    // entry that is entry 0, one turn further on.
    const int k = roundint(n * angle / 360.0);
    if (k == n) {
        if (std::abs(radiilist.angle(0) + 360.0 - angle) <= 0.1)
            return radiilist.value(0);
    } else if (k >= 0 && k < n) {
        if (std::abs(radiilist.angle(k) - angle) <= 0.1)
            return radiilist.value(k);
    }

    if (n == 360) {
        const int ra = roundint(angle);
        for (int d = -1; d <= 1; ++d) {
            const int idx = ((ra + d) % 360 + 360) % 360;
            if (radiilist.angle(idx) == angle)
                return radiilist.value(idx);
        }
    }

    // The neighbours that bracket the angle: the last entry at or below it and the one after
    // (wrapping from the last entry to the first).
    int lo = n - 1;
    for (int i = 0; i < n; ++i) {
        if (radiilist.angle(i) <= angle)
            lo = i;
        else
            break;
    }
    const int up = (lo + 1) % n;
    const double a1 = radiilist.angle(lo);
    const double a2 = radiilist.angle(up);
    const int r1 = radiilist.value(lo);
    const int r2 = radiilist.value(up);
    if (a1 == a2)
        return r1;
    double span = a2 - a1;
    while (span < 0)
        span += 360.0;
    double dt = angle - a1;
    while (dt < 0)
        dt += 360.0;
    if (span == 0)
        return r1;
    return roundint(r1 + (r2 - r1) * dt / span);
}

void tradiilist::finddrillxy(int angle, int &x, int &y) const
{
    const int r = findradiusforangle(angle);
    const double t = angle * degtorad;
    x = roundint(std::cos(t) * (r - 150));
    y = roundint(std::sin(t) * (r - 150));
}

int tradiilist::findnearest(double /*angle*/, int x, int y) const
{
    const qsizetype n = std::min(xlist.size(), ylist.size());
    if (n == 0)
        return 999999;
    double best = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const double dx = static_cast<double>(xlist.value(i)) - x;
        const double dy = static_cast<double>(ylist.value(i)) - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (best < 0 || d < best)
            best = d;
    }
    return roundint(best);
}

bool tradiilist::centred() const
{
    if (mina == 0)
        return false;
    return std::abs(mina + maxa) < 20 && std::abs(minb + maxb) < 20;
}

void tradiilist::centreshape()
{
    const int n = readcount();
    if (n <= 0)
        return;
    convertshape(4 * n);
    if (a == 0)
        findabed();
    centreadiff = -(maxa + mina) / 2;
    centrebdiff = -(maxb + minb) / 2;
    for (qsizetype i = 0; i < xlist.size(); ++i)
        xlist.setvalue(i, xlist.value(i) + centreadiff);
    for (qsizetype i = 0; i < ylist.size(); ++i)
        ylist.setvalue(i, ylist.value(i) + centrebdiff);
    makeradiilistfromxy();
    findabed();
    if (!smoothingout)
        convertshape(n);
}

void tradiilist::rotateshape(double angle)
{
    tentrylist turned;
    turned.reserve(radiilist.size());
    for (qsizetype i = 0; i < radiilist.size(); ++i)
        turned.add(normaliseangle(radiilist.angle(i) + angle), radiilist.value(i));
    radiilist = turned;
    radiilist.sort();
    findabed();
}

void tradiilist::swoplistandangle()
{
    const int n = readcount();
    if (n == 0)
        return;
    if (unevenfmt()) {
        tentrylist swopped;
        swopped.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            double t = 180.0 - radiilist.angle(i);
            if (t < 0)
                t += 360.0;
            swopped.add(normaliseangle(t), radiilist.value(i));
        }
        radiilist = swopped;
        radiilist.sort();
    } else {
        const tentrylist old = radiilist;
        for (int i = 0; i < n; ++i) {
            const int j = (((n / 2 - i) % n) + n) % n;
            radiilist.setvalue(i, old.value(j));
        }
    }
    // The sides swap, so the box data is found again.
    findabed();
}

void tradiilist::mirrorshape(const tradiilist &other)
{
    copyradii(other);
    // The other shape's format decides how its points are laid out, so it is in force for the swap.
    trcfmtstr = other.trcfmtstr;
    swoplistandangle();
    QString fmt = other.trcfmtstr;
    auto swapeye = [&fmt](QChar from, QChar to) {
        const QString pair = QString(from) + QLatin1Char(';');
        const qsizetype p = fmt.indexOf(pair);
        if (p >= 0) {
            fmt[p] = to;
            return true;
        }
        if (!fmt.isEmpty() && fmt.back() == from) {
            fmt.back() = to;
            return true;
        }
        return false;
    };
    if (!swapeye(QLatin1Char('R'), QLatin1Char('L')))
        swapeye(QLatin1Char('L'), QLatin1Char('R'));
    trcfmtstr = fmt;
    omacirc = other.omacirc;
    fcirc = other.fcirc;
}

void tradiilist::adjustshape(int xdiff, int ydiff)
{
    if (a == 0)
        findabed();
    // A half size of 0 (A or B below 2) takes the same factor as an empty box.
    const double fx = (a / 2 != 0) ? static_cast<double>(xdiff) / (a / 2) : 1.0;
    const double fy = (b / 2 != 0) ? static_cast<double>(ydiff) / (b / 2) : 1.0;
    for (qsizetype i = 0; i < xlist.size(); ++i) {
        const int x = xlist.value(i);
        xlist.setvalue(i, roundint(x + std::nearbyint(x * fx)));
    }
    for (qsizetype i = 0; i < ylist.size(); ++i) {
        const int y = ylist.value(i);
        ylist.setvalue(i, roundint(y + std::nearbyint(y * fy)));
    }
    makeradiilistfromxy();
    findabed();
}

void tradiilist::adjustshapebyquadrant(int nasaldiff, int tempdiff, int upperdiff, int lowerdiff)
{
    findabed();
    // A half size of 0 has no points on its side, so its factor never applies.
    auto factor = [](int diff, int half, bool boxempty) {
        if (boxempty || half == 0)
            return 1.0;
        return static_cast<double>(diff) / half;
    };
    const double fn = factor(nasaldiff, nasal, a == 0);
    const double ft = factor(tempdiff, temporal, a == 0);
    const double fu = factor(upperdiff, upper, b == 0);
    const double fl = factor(lowerdiff, lower, b == 0);
    const bool fixed = hasfixedarea();
    const qsizetype n = std::min(xlist.size(), ylist.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (fixed && infixedarea(xlist.angle(i)))
            continue;
        const int x = xlist.value(i);
        const int y = ylist.value(i);
        const double dx = std::nearbyint(x * (x <= 0 ? ft : fn));
        const double dy = std::nearbyint(y * (y <= 0 ? fl : fu));
        xlist.setvalue(i, roundint(x + dx));
        ylist.setvalue(i, roundint(y + dy));
    }
    makeradiilistfromxy();
    findabed();
}

int tradiilist::adjustcirc(int xdiff)
{
    const int given = omacirc;
    omacirc = 0;
    findcirc();
    const int c0 = fcirc;
    int c = c0;
    double remaining = xdiff;
    for (int round = 0; round < 4; ++round) {
        const int d = roundint(remaining / (2 * std::numbers::pi));
        adjustshape(d, d);
        findcirc();
        c = fcirc;
        remaining = static_cast<double>(xdiff) + c0 - c;
        if (std::abs(remaining) <= 4)
            break;
    }
    if (given != 0)
        omacirc = given + (c - c0);
    return c;
}

void tradiilist::amendshape(int newa, int newb)
{
    if (newa == 0 || newb == 0)
        return;
    if (newa <= 100)
        newa *= 100;
    if (newb <= 100)
        newb *= 100;
    findabed();
    for (int round = 0; round < 5; ++round) {
        const int da = newa - a;
        const int db = newb - b;
        if (std::abs(da) < 10 && std::abs(db) < 10)
            break;
        adjustshape(da / 2, db / 2);
    }
}

void tradiilist::explode(int delta)
{
    for (qsizetype i = 0; i < radiilist.size(); ++i)
        radiilist.setvalue(i, roundint(static_cast<double>(radiilist.value(i)) + delta));
    findabed();
    omacirc = 0;
}

bool tradiilist::hasfixedarea() const
{
    return fixend != fixstart;
}

bool tradiilist::infixedarea(double angle) const
{
    if (fixend >= fixstart)
        return fixstart <= angle && angle <= fixend;
    return angle >= fixstart || angle <= fixend;
}

int tradiilist::calcboxht(int ht, int pd, int framepd, int htdircode)
{
    if (readcount() <= 0 || (htdircode != 3 && htdircode != 4))
        return ht;
    int h = ht;
    if (htdircode == 4) {
        if (b == 0)
            findabed();
        h = b - ht;
    }
    const int d = pdtodecentration(pd, framepd);
    int angle = 260;
    bool found = false;
    int depth = 0;
    while (angle < 330) {
        const int r = findradiusforangle(angle);
        const double t = angle * degtorad;
        const int x = roundint(std::cos(t) * r);
        if (x >= d) {
            depth = -2 * roundint(std::sin(t) * r);
            found = true;
            break;
        }
        const long long gap = static_cast<long long>(d) - x;
        angle += gap > 600 ? 6 : gap > 400 ? 4 : gap > 200 ? 2 : 1;
    }
    if (!found)
        return ht;
    boxhtang = angle;
    if (b == 0)
        findabed();
    const int halfmm = roundint(static_cast<double>(depth - b) / 2);
    return h - 50 * roundint(halfmm / 50.0);
}

int tradiilist::calcmsu(int allow, int hdec, int vdec) const
{
    int best = 0;
    for (qsizetype i = 0; i < radiilist.size(); ++i) {
        const double t = radiilist.angle(i) * degtorad;
        const double r = static_cast<double>(radiilist.value(i)) + allow;
        const double px = roundint(std::cos(t) * r) - static_cast<double>(hdec);
        const double py = roundint(std::sin(t) * r) - static_cast<double>(vdec);
        best = std::max(best, roundint(std::sqrt(px * px + py * py)));
    }
    return best > INT_MAX / 2 ? INT_MAX : 2 * best;
}

void tradiilist::makeabed(int pa, int pb, int ped, int /*pdbl*/, int npoints)
{
    if (npoints <= 0)
        return;
    const double rad = std::max(ped, pa);
    xlist.clear();
    ylist.clear();
    for (int i = 0; i < npoints; ++i) {
        const double angle = i * 360.0 / npoints;
        const double t = angle * degtorad;
        const int x = std::clamp(roundint(std::cos(t) * rad), -std::abs(pa), std::abs(pa));
        const int y = std::clamp(roundint(std::sin(t) * rad), -std::abs(pb), std::abs(pb));
        xlist.add(angle, x);
        ylist.add(angle, y);
    }
    makeradiilistfromxy();
    convertshape(4 * npoints);
    convertshape(npoints);
}

// ---------------------------------------------------------------------------------------------
// Helpers that the program itself does not call

void tradiilist::calcuncutdiashape(int basedia, int safetyallowance, int hfitt, int vfitt)
{
    const int dia = basedia < 100 ? basedia * 100 : basedia;
    const double r = (dia - safetyallowance) / 2.0;
    for (int i = 0; i < 128; ++i) {
        const double t = i * 360.0 / 128 * degtorad;
        const int x = roundint(std::cos(t) * r) - hfitt;
        const int y = roundint(std::sin(t) * r) - vfitt;
        addradiilist(pointangle(x, y),
                     roundint(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y)));
    }
    convertshape(128);
}

void tradiilist::calcuncutdiashapev2(int basedia, int safetyallowance, int &pdbl, int &htdircode, int &ht,
                                     int &pd)
{
    const int dia = basedia < 100 ? basedia * 100 : basedia;
    const int r = std::max(0, dia - safetyallowance) / 2;
    clear();
    makeabed(r, r, r, 0, 128);
    findabed();
    pdbl = 1500;
    htdircode = 3;
    ht = lower;
    pd = (a + pdbl) / 2;
}

void tradiilist::find8pts(QStringList &L8list, QStringList &A8list) const
{
    L8list.clear();
    A8list.clear();
    const int n = readcount();
    if (n == 0)
        return;
    auto add = [&](int i) {
        L8list.append(QString::number(extractradiuselement(i) / 100.0, 'f', 2));
        A8list.append(angleelement(i));
    };
    add(0);
    for (double target : {90.0, 180.0, 270.0}) {
        int best = 0;
        for (int i = 1; i < n; ++i)
            if (std::abs(extractangleelement(i) - target) < std::abs(extractangleelement(best) - target))
                best = i;
        add(best);
    }
    for (int q = 0; q < 4; ++q) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            const double t = extractangleelement(i);
            if (t < q * 90.0 || t >= (q + 1) * 90.0)
                continue;
            if (best < 0 || extractradiuselement(i) > extractradiuselement(best))
                best = i;
        }
        if (best >= 0)
            add(best);
    }
}

void tradiilist::datatodebuglist(QStringList &dbglist) const
{
    const QString sep(csvdelimiter);
    dbglist.clear();
    dbglist.append(QStringList{QStringLiteral("Number"), QStringLiteral("Angle"), QStringLiteral("Radius"),
                               QStringLiteral("X"), QStringLiteral("Y")}
                       .join(sep));
    const int n = readcount();
    for (int i = 0; i < n; ++i) {
        const QString x = i < xlist.size() ? xlist.at(i).mid(7).trimmed() : QString();
        const QString y = i < ylist.size() ? ylist.at(i).mid(7).trimmed() : QString();
        dbglist.append(QStringList{QString::number(i), angleelement(i), radiuselement(i), x, y}.join(sep));
    }
}

bool tradiilist::adddrawedgedata(double angle, int radius, int acolour)
{
    drawedgeslist.append(QString::number(angle, 'f', 2) + QLatin1Char(':') + QString::number(radius) +
                         QLatin1Char(':') + QString::number(acolour));
    return true;
}
