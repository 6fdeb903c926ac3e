/*
 * Reads and writes delimited text lines whose fields may be quoted, and converts the flags and
 * decimals held in such text. Reading comes in two forms that follow the same rules: splitline
 * copies the fields out, while splitspans only records where they lie, for callers that reuse
 * their buffers. Writing quotes a field only where reading would otherwise misunderstand it. Empty
 * fields at the end of a line may be lost on reading, so field and padfields supply them.
 */
#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cataloguecodec
{

// A quote is special only as a field's first character. Inside a quoted field a doubled quote
// stands for one, and a single quote ends the field only before a delimiter or the line's end;
// elsewhere it is kept as text.
QStringList splitline(const QString &line, QChar delimiter)
{
    QStringList fields;
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        QString f;
        if (line.at(i) == quote) {
            const qsizetype start = i;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line.at(i);
                if (c == quote) {
                    if (i + 1 < n && line.at(i + 1) == quote) {
                        f += quote;
                        i += 2;
                        continue;
                    }
                    if (i + 1 == n || line.at(i + 1) == delimiter) {
                        ++i;
                        closed = true;
                        break;
                    }
                }
                f += c;
                ++i;
            }
            if (!closed) {
                // No closing quote: the rest of the line is the field as it stands.
                f = line.mid(start);
            }
        } else {
            const qsizetype start = i;
            while (i < n && line.at(i) != delimiter)
                ++i;
            f = line.mid(start, i - start);
        }
        const bool atdelimiter = i < n; // line.at(i) is the delimiter
        if (atdelimiter) {
            ++i;
            fields.append(f);
        } else if (!f.isEmpty()) {
            // An empty field at the very end is dropped, even when written as two quotes: with a
            // comma as delimiter, "a,,b" gives three fields but "a,b," gives two.
            fields.append(f);
        }
    }
    return fields;
}

// The spans are offsets into this line and mean nothing without it. A closed field's span leaves
// out the enclosing quotes but keeps doubled ones, which doubledquotes reports so that
// unescapedfield is needed only there. Any change to the quoting rules must be made in splitline
// too.
void splitspans(QStringView line, QChar delimiter, fieldspans &spans)
{
    spans.clear();
    const qsizetype n = line.size();
    const QChar *p = line.data();
    qsizetype i = 0;
    while (i < n) {
        fieldspan s;
        if (p[i] == quote) {
            const qsizetype start = i;
            ++i;
            bool closed = false;
            bool doubled = false;
            const qsizetype content = i;
            qsizetype contentend = n;
            while (i < n) {
                if (p[i] == quote) {
                    if (i + 1 < n && p[i + 1] == quote) {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    if (i + 1 == n || p[i + 1] == delimiter) {
                        contentend = i;
                        ++i;
                        closed = true;
                        break;
                    }
                }
                ++i;
            }
            if (closed) {
                s.start = content;
                s.length = contentend - content;
                s.doubledquotes = doubled;
            } else {
                // No closing quote: the rest of the line is the field as it stands.
                s.start = start;
                s.length = n - start;
            }
        } else {
            const qsizetype start = i;
            while (i < n && p[i] != delimiter)
                ++i;
            s.start = start;
            s.length = i - start;
        }
        if (i < n) {
            ++i;
            spans.append(s);
        } else if (s.length > 0) {
            spans.append(s);
        }
    }
}

QStringView trimview(QStringView text)
{
    qsizetype from = 0, to = text.size();
    // Control characters go as well as blanks, since all of them lie at or below code 32.
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

// Reuses the target's own buffer where it can, to save allocations when many fields are read. The
// text must not be a view into the target, because resizing may move or overwrite it.
void assignview(QString &target, QStringView text)
{
    if (text.isEmpty()) {
        if (target.isDetached())
            target.resize(0);
        else
            target.clear();
        return;
    }
    if (target.size() != text.size() || !target.isDetached())
        target.resize(text.size());
    std::copy(text.begin(), text.end(), target.data());
}

// The view returned points into scratch, so it holds only until scratch is next changed.
QStringView unescapedfield(QStringView line, const fieldspan &span, QString &scratch)
{
    const QStringView raw = line.mid(span.start, span.length);
    scratch.clear();
    for (qsizetype k = 0; k < raw.size(); ++k) {
        scratch += raw.at(k);
        if (raw.at(k) == quote && k + 1 < raw.size() && raw.at(k + 1) == quote)
            ++k;
    }
    return scratch;
}

void padfields(QStringList &fields, int count)
{
    while (fields.size() < count)
        fields.append(QString());
}

QString field(const QStringList &fields, int i)
{
    return (i >= 0 && i < fields.size()) ? fields.at(i) : QString();
}

QString quotefield(const QString &field, QChar delimiter)
{
    // A quote further inside needs no quoting, as reading treats it as plain text there.
    if (!field.contains(delimiter) && !field.startsWith(quote))
        return field;
    QString out;
    out.reserve(field.size() + 4);
    out += quote;
    for (const QChar c : field) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
    return out;
}

bool isemptyfield(const QString &field)
{
    // A lone NUL character also counts as empty.
    return field.isEmpty() || (field.size() == 1 && field.at(0) == QChar(0));
}

// An empty line means that no field has been written yet. An empty first field therefore leaves a
// blank, without which the next field would get no delimiter and take its place; it reads back as
// a blank.
void addfield(QString &line, const QString &field, QChar delimiter)
{
    const bool empty = isemptyfield(field);
    if (!line.isEmpty())
        line += delimiter;
    else if (empty)
        line += QLatin1Char(' ');
    if (empty)
        return;
    if (field.startsWith(quote) || field.contains(delimiter))
        line += quotefield(field, delimiter);
    else
        line += field;
}

// The delimiter is written before the number without a test for an empty line, so a number added
// first would follow an empty field. Sixteen characters hold any 32-bit value, the longest being
// the 11 of -2147483648.
void linewriter::addnumber(int value)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    char16_t *o = room(written.ptr - digits + 1);
    *o++ = m_delimiter;
    for (const char *c = digits; c != written.ptr; ++c)
        *o++ = char16_t(*c);
    m_size = o - m_data;
}

// The argument is the total capacity wanted, not the extra. At least doubling keeps repeated
// additions cheap: from 100, a need of 130 gives 200 and a need of 500 gives 500.
void linewriter::grow(qsizetype needed)
{
    const qsizetype capacity = std::max(needed, 2 * m_capacity);
    auto bigger = std::make_unique<char16_t[]>(static_cast<size_t>(capacity));
    // Copied before m_heap is replaced, because m_data may point into the block which that frees.
    std::copy(m_data, m_data + m_size, bigger.get());
    m_heap = std::move(bigger);
    m_data = m_heap.get();
    m_capacity = capacity;
}

QString joinlist(const QStringList &fields, QChar delimiter)
{
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString &f = fields.at(i);
        if (i == 0 && f.isEmpty())
            out += QStringLiteral("\"\"");
        else
            out += quotefield(f, delimiter);
    }
    return out;
}

QStringList entries(const QString &text)
{
    QStringList list = splitline(text, entrydelimiter);
    list.removeIf([](const QString &e) { return trimblanksandcontrols(e).isEmpty(); });
    return list;
}

QString joinentries(const QStringList &list)
{
    return joinlist(list, entrydelimiter);
}

// Blanks around an entry and letter case do not matter. A blank entry is never found, since
// entries drops blank ones.
bool hasentry(const QString &text, const QString &entry)
{
    const QString wanted = trimblanksandcontrols(entry);
    for (const QString &e : entries(text)) {
        if (trimblanksandcontrols(e).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString flagtext(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool flagisone(const QString &text)
{
    return text == QLatin1String("1");
}

// Differs from flagisone for any text other than "0" and "1": an empty flag is on here and off
// there.
bool flagnotzero(const QString &text)
{
    return text != QLatin1String("0");
}

int decimaltothousandths(const QString &text)
{
    const double v = strtofloatsafe(text) * 1000.0;
    // The bound lies below the largest int, 2147483647, so the cast cannot overflow. Zero thus
    // stands for an unusable value as well as a real zero.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9)
        return 0;
    // Under the default rounding mode halves go to the even number: 0.0625 becomes 62.5 and then
    // 62.
    return static_cast<int>(std::nearbyint(v));
}

bool holdsdecimalmark(const QString &text)
{
    return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','));
}

} // namespace cataloguecodec
