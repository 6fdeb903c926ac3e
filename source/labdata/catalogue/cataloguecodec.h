#pragma once
// Rules every catalogue line shares: one item per line, fields joined by the item's delimiter.
//
// - Splitting: a field that begins with a double quote runs to the quote that ends it (the one before
//   a delimiter or the end of the line); a doubled quote inside stands for one, and a single quote
//   inside is kept as it stands, so lines written before inner quotes were doubled still read.
//   Empty fields in the middle stay; an empty last field is dropped ("a,b," gives two fields).
// - Joining: a field that holds the delimiter or begins with a double quote is written in double
//   quotes with its inner quotes doubled; an empty first field is written as one blank.
// - Lists inside a field ("Q:#C1;C2:!C3") use the same rules with ":" between entries; entries are
//   compared whole, never as parts of the field's text.
// - Flags are written "1" / "0". Decimals are read with either decimal mark, whatever the locale.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>

namespace cataloguecodec
{

constexpr QChar quote = QLatin1Char('"');
constexpr QChar entrydelimiter = QLatin1Char(':');
constexpr QChar iddelimiter = QLatin1Char(';');

QStringList splitline(const QString &line, QChar delimiter);
// Where the fields of a line stand, by the rules of splitline, without copying them: for reading long
// catalogues into an item that is reused line after line.
struct fieldspan {
    qsizetype start = 0;
    qsizetype length = 0;
    bool doubledquotes = false; // a quoted field whose doubled quotes stand for one
};
using fieldspans = QVarLengthArray<fieldspan, 64>;
void splitspans(QStringView line, QChar delimiter, fieldspans &spans);
// The field as a view; a field with doubled quotes is unescaped into scratch.
QStringView unescapedfield(QStringView line, const fieldspan &span, QString &scratch);
inline QStringView fieldview(QStringView line, const fieldspans &spans, qsizetype i, QString &scratch)
{
    if (i < 0 || i >= spans.size())
        return {};
    const fieldspan &s = spans.at(i);
    if (!s.doubledquotes)
        return line.mid(s.start, s.length);
    return unescapedfield(line, s, scratch);
}
// Sets target to the text of a view, reusing target's storage where it can.
void assignview(QString &target, QStringView text);
// Field i of the line (empty past the end) into target, reusing target's storage where it can.
inline void setfield(QString &target, QStringView line, const fieldspans &spans, qsizetype i)
{
    QString scratch;
    assignview(target, fieldview(line, spans, i, scratch));
}
// The text without blanks and control characters at either end, as trimblanksandcontrols.
QStringView trimview(QStringView text);

// Pads the list with empty fields up to count.
void padfields(QStringList &fields, int count);
// Field i; empty past the end.
QString field(const QStringList &fields, int i);

// Appends one field (a single character 0 counts as empty).
// A field with nothing in it: empty, or a lone NUL (written as an empty field).
bool isemptyfield(const QString &field);

void addfield(QString &line, const QString &field, QChar delimiter);
QString quotefield(const QString &field, QChar delimiter);

// Writes one line field by field by the rules of addfield into a buffer of its own, so a line costs
// one allocation however many fields it has: catalogues are written many thousands of lines at a time.
class linewriter
{
public:
    explicit linewriter(QChar delimiter) : m_delimiter(delimiter.unicode()) {}
    linewriter(const linewriter &) = delete;
    linewriter &operator=(const linewriter &) = delete;
    // As addfield.
    void add(QStringView field)
    {
        const qsizetype n = field.size();
        const char16_t *p = field.utf16();
        const bool empty = n == 0 || (n == 1 && p[0] == 0);
        char16_t *o = room(2 * n + 3);
        if (m_size != 0)
            *o++ = m_delimiter;
        else if (empty)
            *o++ = u' ';
        if (empty) {
            m_size = o - m_data;
            return;
        }
        // Copied as it stands unless it holds the delimiter or begins with a quote.
        bool quoted = p[0] == u'"';
        for (qsizetype i = 0; i < n; ++i) {
            quoted |= p[i] == m_delimiter;
            o[i] = p[i];
        }
        if (!quoted) {
            m_size = o + n - m_data;
            return;
        }
        *o++ = u'"';
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == u'"')
                *o++ = u'"';
            *o++ = p[i];
        }
        *o++ = u'"';
        m_size = o - m_data;
    }
    void addflag(bool on) { add(on ? QStringView(u"1") : QStringView(u"0")); }
    // The delimiter and the text as it stands, never quoted.
    void addraw(QStringView text)
    {
        char16_t *o = room(text.size() + 1);
        *o++ = m_delimiter;
        std::copy(text.utf16(), text.utf16() + text.size(), o);
        m_size = o + text.size() - m_data;
    }
    // The delimiter and the text in double quotes, as it stands.
    void addinquotes(QStringView text)
    {
        char16_t *o = room(text.size() + 3);
        *o++ = m_delimiter;
        *o++ = u'"';
        o = std::copy(text.utf16(), text.utf16() + text.size(), o);
        *o++ = u'"';
        m_size = o - m_data;
    }
    // The delimiter and a whole number.
    void addnumber(int value);
    QString text() const { return QString(reinterpret_cast<const QChar *>(m_data), m_size); }

private:
    // Where the next n characters go.
    char16_t *room(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        return m_data + m_size;
    }
    void grow(qsizetype needed);

    char16_t m_local[512];
    std::unique_ptr<char16_t[]> m_heap;
    char16_t *m_data = m_local;
    qsizetype m_size = 0;
    qsizetype m_capacity = 512;
    char16_t m_delimiter;
};
// The fields joined; an empty first field is written as two double quotes.
QString joinlist(const QStringList &fields, QChar delimiter);

// ":"-joined entries; empty entries are left out.
QStringList entries(const QString &text);
QString joinentries(const QStringList &list);
// True when one entry equals the given one, letter case ignored, blanks around entries ignored.
bool hasentry(const QString &text, const QString &entry);

QString flagtext(bool on);
bool flagisone(const QString &text);   // exactly "1"
bool flagnotzero(const QString &text); // anything but "0"; an empty field counts as set

// A decimal (either mark) times 1000, rounded halves to even; 0 for a bad text.
int decimaltothousandths(const QString &text);
bool holdsdecimalmark(const QString &text);

} // namespace cataloguecodec
