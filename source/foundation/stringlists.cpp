/*
 * Splits and joins delimited texts, looks up and rewrites name=value lines, and indexes CSV rows
 * by a key column. tstringlist can keep itself sorted; its methods call changed() when lines
 * change, and indexofname refills its table of names while m_namesvalid is false. strtolist and
 * listtostr are the lenient pair, while listtostrexact and strtolistexact are built to bring back
 * what was written. buildcsvindex splits rows with strtolist and stores key=row numbers in a
 * tstringlist, from which getindexedrows fetches the rows again.
 */
#include "foundation/stringlists.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <QSet>

#include <algorithm>

namespace
{

const QChar quotechar = QLatin1Char('"');

bool asciiletter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t asciilower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Equal with the letter case of ASCII letters ignored; other characters must match exactly.
bool sameascii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        if (!asciiletter(x) || asciilower(x) != asciilower(y))
            return false;
    }
    return true;
}

bool holdsdelim(const QString &text, QChar delimiter)
{
    return text.contains(delimiter);
}

QString enclose(const QString &text, QChar quote)
{
    return quote + text + quote;
}

bool islistdelimiter(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char(',') || c == QLatin1Char(';');
}

// A line without "=" counts as a name as a whole, because namepart returns all of it;
// findnameindex below skips such lines.
int firstlinewithname(const QStringList &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameascii(namepart(list.at(i)), name))
            return int(i);
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// tstringlist

tstringlist::tstringlist(const QStringList &lines) : m_lines(lines) {}

void tstringlist::setsorted(bool on)
{
    if (on && !m_sorted) {
        m_sorted = true;
        sort();
    }
    m_sorted = on;
}

void tstringlist::setcasesensitive(bool on)
{
    if (on == m_casesensitive)
        return;
    m_casesensitive = on;
    changed();
    if (m_sorted)
        sort();
}

void tstringlist::setnamevalueseparator(QChar separator)
{
    m_separator = separator;
    changed();
}

QString tstringlist::item(int index) const
{
    return (index >= 0 && index < m_lines.size()) ? m_lines.at(index) : QString();
}

void tstringlist::setstrings(const QStringList &lines)
{
    m_lines = lines;
    changed();
    if (!m_sorted)
        return;
    sort();
    // Any setting but accept removes repeats here, error included, though add answers error with
    // -1. The stable sort leaves equal lines in their given order: with case ignored, "b", "A",
    // "a" becomes "A", "b".
    if (m_duplicates == tduplicates::accept)
        return;
    // Keep the first of each run of equal lines.
    QStringList kept;
    kept.reserve(m_lines.size());
    for (const QString &line : std::as_const(m_lines)) {
        if (kept.isEmpty() || comparestrings(kept.constLast(), line) != 0)
            kept.append(line);
    }
    m_lines = kept;
}

void tstringlist::clear()
{
    m_lines.clear();
    changed();
}

// Returns the index where the line stands. The duplicates setting counts in a sorted list alone:
// for an equal line, ignore returns the index of the one already there, error returns -1, and
// accept inserts the new one before it.
int tstringlist::add(const QString &line)
{
    if (!m_sorted) {
        m_lines.append(line);
        changed();
        return int(m_lines.size() - 1);
    }
    int index = 0;
    if (find(line, index)) {
        if (m_duplicates == tduplicates::ignore)
            return index;
        if (m_duplicates == tduplicates::error)
            return -1;
    }
    m_lines.insert(index, line);
    changed();
    return index;
}

// Does nothing in a sorted list, as setitem does: a line put at a chosen place would break the
// order that find relies on. index may equal the size, which appends.
void tstringlist::insert(int index, const QString &line)
{
    if (m_sorted || index < 0 || index > m_lines.size())
        return;
    m_lines.insert(index, line);
    changed();
}

void tstringlist::setitem(int index, const QString &line)
{
    if (m_sorted || index < 0 || index >= m_lines.size())
        return;
    m_lines[index] = line;
    changed();
}

// An index out of range is ignored; removelistname counts on that when it passes -1.
void tstringlist::removeat(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    changed();
}

void tstringlist::sort()
{
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [this](const QString &a, const QString &b) { return comparestrings(a, b) < 0; });
    changed();
}

int tstringlist::comparestrings(const QString &a, const QString &b) const
{
    return QString::compare(a, b, m_casesensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int tstringlist::indexof(const QString &line) const
{
    if (m_sorted) {
        int index = 0;
        return find(line, index) ? index : -1;
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (comparestrings(m_lines.at(i), line) == 0)
            return int(i);
    }
    return -1;
}

// Binary search, valid only while the lines are sorted by comparestrings. index ends at the match
// or, without one, at the place where the line belongs, which add uses. In a, b, b, c with accept,
// looking for b hits 1, goes on left to a, and ends with index 1, the first b.
bool tstringlist::find(const QString &line, int &index) const
{
    // With duplicates accepted the search goes on to the first of several equal lines.
    bool found = false;
    int low = 0;
    int high = int(m_lines.size()) - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = comparestrings(m_lines.at(mid), line);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != tduplicates::accept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

// Storing and looking up must fold case the same way; buildcsvindex repeats this rule for its
// keys.
QString tstringlist::hashkey(const QString &name) const
{
    return m_casesensitive ? name : name.toCaseFolded();
}

int tstringlist::indexofname(const QString &name) const
{
    // The table is filled at the first look-up after a change and then serves the later ones. It
    // is written inside a const method, so two threads must not look up names in one list without
    // a lock.
    if (!m_namesvalid) {
        m_names.clear();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QString &line = m_lines.at(i);
            const qsizetype p = line.indexOf(m_separator);
            if (p < 0)
                continue;
            const QString key = hashkey(line.left(p));
            if (!m_names.contains(key))
                m_names.insert(key, int(i));
        }
        m_namesvalid = true;
    }
    return m_names.value(hashkey(name), -1);
}

QString tstringlist::nameat(int index) const
{
    const QString line = item(index);
    const qsizetype p = line.indexOf(m_separator);
    return p < 0 ? QString() : line.left(p);
}

QString tstringlist::valueat(int index) const
{
    const QString line = item(index);
    const qsizetype p = line.indexOf(m_separator);
    return p < 0 ? QString() : line.mid(p + 1);
}

QString tstringlist::valueofname(const QString &name) const
{
    const int index = indexofname(name);
    return index < 0 ? QString() : valueat(index);
}

// ---------------------------------------------------------------------------------------------
// Name=value texts

QString namepart(const QString &text)
{
    const qsizetype p = text.indexOf(namevalueseparator);
    return p < 0 ? text : text.left(p);
}

// A text without "=" is its own value, so "abc" gives "abc", where valuepartraw gives an empty
// text. Just the first "=" splits: "a= b=c " gives "b=c".
QString valuepart(const QString &text)
{
    const qsizetype p = text.indexOf(namevalueseparator);
    return trimblanksandcontrols(p < 0 ? text : text.mid(p + 1));
}

QString valuepartupper(const QString &text)
{
    return upperstr(valuepart(text));
}

QString valuepartraw(const QString &text)
{
    const qsizetype p = text.indexOf(namevalueseparator);
    return p < 0 ? QString() : text.mid(p + 1);
}

// A value without ";" serves both sides, and "~" on the left copies the right: "sph=1.25;~" gives
// 1.25 twice.
void splitrightleft(const QString &text, QString &right, QString &left)
{
    const QString value = valuepart(text);
    const QChar semicolon = QLatin1Char(';');
    if (!value.contains(semicolon)) {
        right = value;
        left = value;
        return;
    }
    QStringList parts;
    strtolist(value, parts, semicolon);
    // strtolist adds no empty last field, so "1.25;" yields one part; the padding makes the left
    // side empty and keeps at(1) in range.
    while (parts.size() < 2)
        parts.append(QString());
    right = parts.at(0);
    left = parts.at(1);
    if (left == QLatin1String("~"))
        left = right;
}

QString rightvalue(const QString &text)
{
    QString right;
    QString left;
    splitrightleft(text, right, left);
    return right;
}

QString leftvalue(const QString &text)
{
    QString right;
    QString left;
    splitrightleft(text, right, left);
    return left;
}

QString makerightleft(const QString &name, const QString &right, const QString &left)
{
    const QString pair = right + QLatin1Char(';') + left;
    return name.isEmpty() ? pair : name + QLatin1Char('=') + pair;
}

// Every comma becomes a dot, so a decimal comma is stored as a point: "sph", "1,25" and "-0,5"
// give "sph=1.25;-0.5".
QString makerightleftdot(const QString &name, const QString &right, const QString &left)
{
    QString r = right;
    QString l = left;
    r.replace(QLatin1Char(','), QLatin1Char('.'));
    l.replace(QLatin1Char(','), QLatin1Char('.'));
    return makerightleft(name, r, l);
}

// ---------------------------------------------------------------------------------------------
// Splitting and joining

QStringList splitlines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break. "a\r\n\r\nb\n" gives "a", "" and "b": a break at the very
            // end starts no further line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// list is cleared before text is read, so text must not be one of its elements. With a comma,
// "a,,b," gives "a", "" and "b": an empty field in the middle is kept, an empty last one is not.
void strtolist(const QString &text, QStringList &list, QChar delimiter)
{
    // A double quote that opens a field starts a quoted run, in which delimiters are kept; the
    // next double quote ends it. Quotes stay in the field until unquote removes the outer pair.
    list.clear();
    QString field;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == delimiter && !quoted) {
            list.append(unquote(field));
            field.clear();
            continue;
        }
        // This test both opens and closes: the opening quote meets an empty field and is then
        // appended, so the next quote finds the field filled and ends the run. A doubled quote is
        // no escape here; delimitedtolist reads those.
        if (c == quotechar)
            quoted = field.isEmpty();
        field.append(c);
    }
    if (!field.isEmpty())
        list.append(unquote(field));
}

void strtolistnoempty(const QString &text, QChar delimiter, QStringList &list)
{
    list = text.split(delimiter, Qt::SkipEmptyParts);
}

// With a comma as delimiter, the text "a""b"c, gives three fields: a"b, then c, then an empty one.
// A quoted field without a closing quote runs to the end of the text. text must not lie in list,
// which is cleared first.
void delimitedtolist(QChar delimiter, const QString &text, QStringList &list)
{
    // Fields end only at the delimiter. A field that starts with a double quote runs to the
    // closing quote, a doubled quote inside giving one; what follows the closing quote up to the
    // delimiter is a field of its own. A delimiter at the very end adds an empty last field.
    list.clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString field;
        if (text.at(i) == quotechar) {
            ++i;
            while (i < n) {
                if (text.at(i) == quotechar) {
                    if (i + 1 < n && text.at(i + 1) == quotechar) {
                        field.append(quotechar);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(text.at(i));
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i) != delimiter)
                ++i;
            field = text.mid(start, i - start);
        }
        list.append(field);
        if (i < n && text.at(i) == delimiter) {
            ++i;
            if (i == n)
                list.append(QString());
        }
    }
}

// A line that already starts with a quote is written as it is, even with a delimiter inside, and
// inner quotes are not doubled, so a list need not read back the same; listtostrexact checks for
// that.
QString listtostr(const QStringList &list, QChar delimiter)
{
    QString result;
    for (QString line : list) {
        if (holdsdelim(line, delimiter) && !line.startsWith(quotechar))
            line = enclose(line, quotechar);
        if (!result.isEmpty()) {
            result += delimiter;
            result += line;
        } else {
            // An empty first field still takes its place.
            result = line.isEmpty() ? QStringLiteral("\"\"") : line;
        }
    }
    return result;
}

namespace
{

// Equal once the empty lines at the end of each are left out (strtolist adds no empty last field).
bool samelines(const QStringList &a, const QStringList &b)
{
    qsizetype na = a.size();
    qsizetype nb = b.size();
    while (na > 0 && a.at(na - 1).isEmpty())
        --na;
    while (nb > 0 && b.at(nb - 1).isEmpty())
        --nb;
    if (na != nb)
        return false;
    for (qsizetype i = 0; i < na; ++i) {
        if (a.at(i) != b.at(i))
            return false;
    }
    return true;
}

// Every field enclosed in double quotes, inner quotes doubled.
QString enclosedfields(const QStringList &list, QChar delimiter)
{
    QString result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += delimiter;
        QString field = list.at(i);
        field.replace(quotechar, QStringLiteral("\"\""));
        result += enclose(field, quotechar);
    }
    return result;
}

} // namespace

// The mark that opens the enclosed form: strtolist reads it as a first field of one double quote,
// which listtostr writes as one quote, so no text listtostr writes starts with it.
QString enclosedmark(QChar delimiter)
{
    return QStringLiteral("\"\"\"") + delimiter;
}

// Tries the plain form first and reads it back; the enclosed form is used when the lines differ.
// The single line "a", quotes included, reads back as a, so it is written as the mark followed by
// """a""". Empty lines at the end are not counted as a difference. With a quote as delimiter the
// plain form is returned in any case.
QString listtostrexact(const QStringList &list, QChar delimiter)
{
    const QString plain = listtostr(list, delimiter);
    QStringList back;
    strtolist(plain, back, delimiter);
    if (samelines(back, list) || delimiter == quotechar)
        return plain;
    return enclosedmark(delimiter) + enclosedfields(list, delimiter);
}

// The mark is four characters, three quotes and the delimiter, so the fields start at 4. A quote
// there confirms the enclosed form, and the size test comes first to keep at(4) in range. Other
// texts, including those written by listtostr, are read by strtolist.
void strtolistexact(const QString &text, QStringList &list, QChar delimiter)
{
    if (delimiter != quotechar && text.startsWith(enclosedmark(delimiter)) && text.size() > 4 &&
        text.at(4) == quotechar)
        delimitedtolist(delimiter, text.mid(4), list); // every field enclosed, as enclosedfields writes
    else
        strtolist(text, list, delimiter);
}

QString listtostrplain(const QStringList &list, QChar delimiter)
{
    QString result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += delimiter;
        const QString &line = list.at(i);
        result += holdsdelim(line, delimiter) ? enclose(line, quotechar) : line;
    }
    return result;
}

QString listtoquotedstr(const QStringList &list, QChar delimiter, QChar quote)
{
    QString result;
    bool first = true;
    for (const QString &line : list) {
        if (line.isEmpty())
            continue;
        if (!first)
            result += delimiter;
        first = false;
        result += line.startsWith(quote) ? line : enclose(line, quote);
    }
    return result;
}

void addcsvfield(QString &line, const QString &field)
{
    adddelimfield(line, field, csvdelimiter);
}

namespace
{

// A field of one NUL character counts as empty. With keepemptyfirst and a comma, adding "" and
// then "b" gives " ,b"; without it the empty field leaves no trace and the result is "b".
void adddelim(QString &line, const QString &field, QChar delimiter, bool keepemptyfirst)
{
    QString f = (field.size() == 1 && field.at(0).unicode() == 0) ? QString() : field;
    if (holdsdelim(f, delimiter))
        f = enclose(f, quotechar);
    if (line.isEmpty()) {
        line = f;
        // A blank keeps the place of an empty first field, so the next field gets its delimiter.
        if (line.isEmpty() && keepemptyfirst)
            line = QStringLiteral(" ");
    } else {
        line += delimiter;
        line += f;
    }
}

} // namespace

void adddelimfield(QString &line, const QString &field, QChar delimiter)
{
    adddelim(line, field, delimiter, true);
}

void adddelimfieldwide(QString &line, const QString &field, QChar delimiter)
{
    adddelim(line, field, delimiter, false);
}

void addwidedelimfield(QString &line, const QString &field, QChar delimiter)
{
    adddelim(line, field, delimiter, false);
}

void addquotedfield(QString &line, const QString &field, QChar delimiter)
{
    const QString f =
        (field.startsWith(quotechar) && field.endsWith(quotechar)) ? field : enclose(field, quotechar);
    if (!trimblanksandcontrols(line).isEmpty()) {
        line += delimiter;
        line += f;
    } else {
        line = f;
    }
}

// A comma beats a semicolon wherever they stand, so "1,5;2" gives ",". With neither, delimiter
// keeps the caller's value, which must therefore be set before.
void detectdelimiter(QChar &delimiter, const QString &text)
{
    if (text.contains(QLatin1Char(',')))
        delimiter = QLatin1Char(',');
    else if (text.contains(QLatin1Char(';')))
        delimiter = QLatin1Char(';');
}

// Looks at the first line alone. A delimiter other than tab, comma or semicolon, such as the zero
// character from indexcsv, is first replaced by the system's list separator. If the header holds
// the delimiter, it stays; else the first of the three found in the header is taken: ";" with
// "id,name" becomes ",".
void detectlistdelimiter(const QStringList &list, QChar &delimiter)
{
    if (list.isEmpty())
        return;
    if (!islistdelimiter(delimiter))
        delimiter = systemlocalecopy.listSeparator;
    const QString &first = list.at(0);
    if (first.contains(delimiter))
        return;
    // The last character of the header is not looked at.
    for (qsizetype i = 0; i + 1 < first.size(); ++i) {
        if (islistdelimiter(first.at(i))) {
            delimiter = first.at(i);
            return;
        }
    }
}

QString firstcsvfield(const QString &text)
{
    const QChar separator = systemlocalecopy.listSeparator;
    bool quoted = text.startsWith(quotechar);
    qsizetype i = quoted ? 1 : 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == quotechar)
                quoted = false;
        } else if (c == separator) {
            break;
        }
    }
    return text.left(i);
}

// ---------------------------------------------------------------------------------------------
// Lines of a list

QString listitem(const QStringList &list, int index)
{
    return (index >= 0 && index < list.size()) ? list.at(index) : QString();
}

QString stringsitem(const QStringList &list, int index)
{
    return listitem(list, index);
}

// Counts in base 26 with A as 1, less 1 at the end: "A" gives 0, "Z" 25 and "AA" 1 * 26 + 1 - 1 =
// 26. Six letters reach at most 321272405, which fits an int; a seventh could overflow it. Small
// letters give -1, which listitem answers with an empty text and buildcsvindex with an empty
// index.
int columnletterstoindex(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 6)
        return -1;
    int value = 0;
    for (const QChar c : letters) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return -1;
        value = value * 26 + (c.unicode() - u'A' + 1);
    }
    return value - 1;
}

QString listitembycolumn(const QStringList &row, const QString &letters)
{
    return listitem(row, columnletterstoindex(letters));
}

int indexofnocase(const QStringList &list, const QString &text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameascii(list.at(i), text))
            return int(i);
    }
    return -1;
}

// first is left in upper case as a whole, found or not; item gets the spelling of second, and the
// earliest match in second wins.
bool findcommonitem(QStringList &first, const QStringList &second, QString &item)
{
    QSet<QString> upper;
    for (QString &line : first) {
        line = upperstr(line);
        upper.insert(line);
    }
    for (const QString &line : second) {
        if (upper.contains(upperstr(line))) {
            item = line;
            return true;
        }
    }
    item.clear();
    return false;
}

int findnameindex(const QStringList &list, const QString &name)
{
    const QChar separator = QLatin1Char('=');
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString &line = list.at(i);
        const qsizetype p = line.indexOf(separator);
        if (p >= 0 && QString::compare(line.left(p), name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int findnameindex(const tstringlist &list, const QString &name)
{
    if (!list.sorted())
        return list.indexofname(name);
    // In a sorted list "b=" belongs right before the lines that start with it, so find either
    // meets it or ends at the first of them. With "a=1" and "b=2", looking for "b" ends at 1, and
    // the first two characters there match.
    const QString key = name + list.namevalueseparator();
    int index = 0;
    if (list.find(key, index))
        return index;
    if (index < list.count() && list.comparestrings(list.item(index).left(key.size()), key) == 0)
        return index;
    return -1;
}

bool findnamevalue(const QStringList &list, const QString &name, QString &value)
{
    const int index = firstlinewithname(list, name);
    if (index < 0) {
        value.clear();
        return false;
    }
    value = valuepartraw(list.at(index));
    return true;
}

QString gethashedvalue(const tstringlist &list, const QString &name)
{
    return list.valueofname(name);
}

bool updatelistvalue(QStringList &list, const QString &name, const QString &value)
{
    const int index = firstlinewithname(list, name);
    if (index < 0)
        return false;
    list[index] = name + QLatin1Char('=') + value;
    return true;
}

bool updatelistvalue(tstringlist &list, const QString &name, const QString &value)
{
    const int index = firstlinewithname(list.strings(), name);
    if (index < 0)
        return false;
    const QString line = name + QLatin1Char('=') + value;
    if (list.sorted()) {
        // Delete and add again, so the changed line moves to its sorted place.
        list.removeat(index);
        list.add(line);
    } else {
        list.setitem(index, line);
    }
    return true;
}

// The name must match in letter case here, unlike in the look-ups above.
bool insertnamevaluebefore(QStringList &list, const QString &name, const QString &newname,
                           const QString &value)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (namepart(list.at(i)) == name) {
            list.insert(i, newname + QLatin1Char('=') + value);
            return true;
        }
    }
    return false;
}

// The old line goes first, or the list would hold newname twice; the place for the new line is
// looked up after the removal has shifted the lines.
void movenamevaluebefore(QStringList &list, const QString &name, const QString &newname, const QString &value)
{
    const int old = findnameindex(list, newname);
    if (old >= 0)
        list.removeAt(old);
    insertnamevaluebefore(list, name, newname, value);
}

void removelistname(const QString &name, QStringList &list)
{
    const int index = findnameindex(list, name);
    if (index >= 0)
        list.removeAt(index);
}

void removelistname(const QString &name, tstringlist &list)
{
    list.removeat(findnameindex(list, name));
}

// A line without "=" is both name and value, so "x" becomes "x=x"; "a= b " becomes "b=a".
void swapnamesandvalues(const QStringList &source, QStringList &target)
{
    const QStringList lines = source; // source and target may be the same list
    target.clear();
    for (const QString &line : lines)
        target.append(valuepart(line) + QLatin1Char('=') + namepart(line));
}

bool freestringlist(std::unique_ptr<QStringList> &list)
{
    list.reset();
    return true;
}

// ---------------------------------------------------------------------------------------------
// CSV index

void buildcsvindex(const QStringList &list, tstringlist &index, int column, QChar delimiter)
{
    index.clear();
    if (list.isEmpty() || column < 0)
        return;
    if (delimiter.unicode() == 0)
        detectlistdelimiter(list, delimiter);

    // Keys compare as the index compares them, so one look-up finds all rows of a key.
    QHash<QString, qsizetype> slot;
    // keys and rows run in parallel, and slot gives the place of a key in both.
    QStringList keys;
    QStringList rows;
    QStringList fields;
    for (qsizetype n = 1; n < list.size(); ++n) {
        strtolist(list.at(n), fields, delimiter);
        if (fields.size() < qsizetype(column) + 1)
            continue;
        const QString key = trimblanksandcontrols(fields.at(column));
        // An index line is key=rows: a key holding "=" could not be read back, and would hide the key
        // before its "=" from every look-up.
        if (key.isEmpty() || key.contains(QLatin1Char('=')))
            continue;
        const QString hash = index.casesensitive() ? key : key.toCaseFolded();
        const auto it = slot.constFind(hash);
        if (it == slot.constEnd()) {
            slot.insert(hash, keys.size());
            keys.append(key);
            rows.append(QString::number(n));
        } else {
            QString &r = rows[*it];
            r += indexrowseparator;
            r += QString::number(n);
        }
    }
    QStringList lines;
    lines.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        lines.append(keys.at(i) + QLatin1Char('=') + rows.at(i));
    // Handed over in one go, so a sorted index is sorted once and not at each key.
    index.setstrings(lines);
}

void indexcsv(const QStringList &list, tstringlist &index)
{
    buildcsvindex(list, index, 0, QChar(0));
}

void indexcsvcolumn(const QStringList &list, tstringlist &index, int column)
{
    buildcsvindex(list, index, column, QChar(0));
}

void indexcsvfirstcolumn(const QStringList &list, tstringlist &index, QChar delimiter)
{
    buildcsvindex(list, index, 0, delimiter);
}

void indexcsvcolumnletters(const QStringList &list, tstringlist &index, const QString &letters)
{
    buildcsvindex(list, index, columnletterstoindex(letters), QChar(0));
}

// The numbers are places in the list the index was built from, so data must be that list,
// unchanged since. result is cleared first and must not be data itself.
void getindexedrows(const tstringlist &index, const QStringList &data, const QString &key, QChar separator,
                    QStringList &result)
{
    result.clear();
    const int at = index.indexofname(key);
    if (at < 0)
        return;
    const QString value = index.valueat(at);
    const QChar semicolon = QLatin1Char(';');
    QStringList parts;
    // A ";" in the value wins over the separator asked for, so rows joined by ";" are split
    // whatever the caller passes.
    strtolist(value, parts, (value.contains(semicolon) && separator != semicolon) ? semicolon : separator);
    for (const QString &part : std::as_const(parts)) {
        // A part that is not a row number is skipped (it must not read as line 0, the header).
        bool ok = false;
        const int row = trimblanksandcontrols(part).toInt(&ok);
        if (ok && row >= 0 && row < data.size())
            result.append(data.at(row));
    }
}
