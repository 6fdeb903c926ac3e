/*
 * Offers text helpers that work on UTF-16 units, or on single bytes for 8-bit data, and keep no
 * state between calls. Most return a new text, while a few change or append to an argument. The
 * larger routines build on the small ones: wildcard matching walks the parts made by the pattern
 * splitter, the URL decoders end in one routine that reads its escapes with the hexadecimal
 * parser, and fixed-width fields are cleaned of control characters before they are measured.
 */
#include "foundation/textroutines.h"

#include "foundation/conversions.h"
#include "platform/codepage.h"

#include <algorithm>

namespace
{

// Limited to ASCII on purpose of its callers' output: a letter such as é is not accepted, so
// urlencodestr escapes it and makesafename can replace it.
bool isasciialnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// Other letters pass unchanged, so samestart treats é and É as different.
char16_t asciiupper(char16_t u)
{
    return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u;
}

const QChar quote = QLatin1Char('"');

// Splits a wildcard pattern at "*". A part that starts with a double quote runs to the closing quote
// ("" inside stands for one quote) and may hold "*"; a "*" at the very end adds an empty last part.
QStringList splitpattern(const QString &pattern)
{
    // For example, a*"b*c"* gives the parts a, b*c and an empty one, and *.oma gives an empty part
    // and .oma. An empty pattern gives no parts. Text directly after a closing quote starts a new
    // part even without a star between them.
    QStringList parts;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        QString part;
        if (pattern.at(i) == quote) {
            ++i;
            while (i < n) {
                if (pattern.at(i) == quote) {
                    // A doubled quote has to be recognised before a single one is taken as the
                    // end; the i + 1 < n test keeps the look ahead inside the pattern.
                    if (i + 1 < n && pattern.at(i + 1) == quote) {
                        part += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += pattern.at(i++);
            }
        } else {
            while (i < n && pattern.at(i) != QLatin1Char('*')) {
                part += pattern.at(i++);
            }
        }
        parts << part;
        if (i < n && pattern.at(i) == QLatin1Char('*')) {
            if (i + 1 == n) {
                parts << QString();
            }
            ++i;
        }
    }
    return parts;
}

// Gives the percent sign and two digits: 47 becomes %2F. Bits above the low eight are dropped, so
// callers split wider characters first.
QString hexbyte(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s(QLatin1Char('%'));
    s += QLatin1Char(digits[(value >> 4) & 0xF]);
    s += QLatin1Char(digits[value & 0xF]);
    return s;
}

} // namespace

// ---- Characters, words and paths ------------------------------------------------------------------------

QString trimblanksandcontrols(const QString &text)
{
    // The range is first up to, but not including, last. For a text of blanks only, first reaches
    // last and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QChar strfirstchar(const QString &text)
{
    // front() must not be called on an empty text, hence the test; character 0 stands for "none".
    return text.isEmpty() ? QChar() : text.front();
}

QChar strlastchar(const QString &text)
{
    return text.isEmpty() ? QChar() : text.back();
}

char ansistrlastchar(const QByteArray &text)
{
    return text.isEmpty() ? '\0' : text.back();
}

QChar charat(const QString &text, int index)
{
    return (index < 1 || index > text.size()) ? QChar() : text.at(index - 1);
}

// Trimming first keeps a leading blank from giving an empty word. Only a blank ends the word, so a
// tab inside it is kept.
QString firstword(const QString &text)
{
    const QString t = trimblanksandcontrols(text);
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    return blank < 0 ? t : t.left(blank);
}

// The text is not trimmed, so one that ends in a separator gives an empty word. Without a
// separator the whole text comes back; PORT:5 gives 5.
QString lastword(const QString &text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char(';')) {
            return text.mid(i + 1);
        }
    }
    return text;
}

QString addpathdelimiter(const QString &text, QChar delimiter)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\'))) {
        return text;
    }
    return text + (text.contains(QLatin1Char('/')) ? QChar(QLatin1Char('/')) : delimiter);
}

// Takes off one delimiter at most: a// becomes a/, and a lone / becomes empty.
QString removepathdelimiter(const QString &text)
{
    if (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\'))) {
        return text.left(text.size() - 1);
    }
    return text;
}

QString filenamenoext(const QString &path)
{
    // Without a slash both searches give -1 and mid(0) takes the whole text. The dot is sought in
    // the name alone, so a dot in a folder does no harm: a.b/c gives c. A name whose only dot
    // comes first, such as .profile, gives an empty text.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// ---- Case, comparison, search and replace ---------------------------------------------------------------

QString upperstr(const QString &text)
{
    return text.toUpper();
}

QString capitalisewords(const QString &text)
{
    QString t = trimblanksandcontrols(text);
    bool start = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        t[i] = start ? c.toUpper() : c.toLower();
        // Only a blank starts a new word, so smith-JONES becomes Smith-jones.
        start = c == QLatin1Char(' ');
    }
    return t;
}

QString upperfixedlength(const QString &text, int length, QChar fill)
{
    if (length <= 0) {
        return {};
    }
    // Upper-casing comes before the length is measured because it can lengthen a text: ß becomes
    // SS. With length 4 and fill 0, ab gives AB00 and abcdef gives ABCD.
    QString t = text.toUpper();
    if (t.size() < length) {
        t += QString(length - t.size(), fill);
    }
    return t.left(length);
}

int posignorecase(const QString &part, const QString &text)
{
    // indexOf would find an empty part at the start and so give 1; here it counts as absent.
    if (part.isEmpty()) {
        return 0;
    }
    return static_cast<int>(text.toUpper().indexOf(part.toUpper())) + 1;
}

bool samestart(const QString &a, const QString &b)
{
    // Needed because a shorter length of 0 would skip the loop and report a match with an empty
    // text.
    if (a.isEmpty() || b.isEmpty()) {
        return a.isEmpty() && b.isEmpty();
    }
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (asciiupper(a.at(i).unicode()) != asciiupper(b.at(i).unicode())) {
            return false;
        }
    }
    return true;
}

void replacealltext(QString &text, const QString &search, const QString &replacement)
{
    // Qt would insert the replacement around every character if the search text were empty, so
    // that case leaves the text alone.
    if (!search.isEmpty()) {
        text.replace(search, replacement, Qt::CaseInsensitive);
    }
}

QString replaceallcopy(const QString &text, const QString &search, const QString &replacement)
{
    QString copy = text;
    replacealltext(copy, search, replacement);
    return copy;
}

// The pattern's parts are looked for in order, each after the previous one; an empty part after the
// first one uses up the rest of the text (so "a**b" never matches). There is no anchoring: "abc" matches
// "xabcx" and "*.oma" matches "job.oma.bak".
bool wildcardmatchcase(const QString &text, const QString &pattern, bool casesensitive)
{
    // Text and pattern get the same upper-casing, so the search itself can be exact.
    const QStringList parts = splitpattern(casesensitive ? pattern : pattern.toUpper());
    QString rest = casesensitive ? text : text.toUpper();
    bool found = false;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString &part = parts.at(k);
        if (part.isEmpty()) {
            if (k > 0) {
                rest.clear();
            }
            continue;
        }
        // Taking the earliest hit leaves the longest rest for later parts, so no going back is
        // needed. For job12.oma and job*.oma, JOB is found at 0, the rest is 12.OMA, and .OMA is
        // found there at 2.
        const qsizetype at = rest.indexOf(part);
        if (at < 0) {
            return false;
        }
        found = true;
        rest = rest.mid(at + part.size());
    }
    // Stays false when no part had any text, so an empty pattern or a lone * matches nothing.
    return found;
}

bool wildcardmatch(const QString &text, const QString &pattern)
{
    return wildcardmatchcase(text, pattern, false);
}

// ---- Quoting --------------------------------------------------------------------------------------------

QString trimunquote(const QString &text)
{
    const QString t = trimblanksandcontrols(text);
    // The size test keeps a single quote character from serving as both opening and closing quote;
    // it is returned as it is, whereas unquote turns it into an empty text. Neither routine
    // reduces doubled quotes inside.
    if (t.size() > 1 && t.startsWith(quote) && t.endsWith(quote)) {
        return t.mid(1, t.size() - 2);
    }
    return t;
}

QString unquote(const QString &text)
{
    if (!text.isEmpty() && text.startsWith(quote) && text.endsWith(quote)) {
        return text.size() == 1 ? QString() : text.mid(1, text.size() - 2);
    }
    return text;
}

QString addquotes(const QString &text)
{
    // A text that already begins and ends with quotes is not wrapped again, and an empty text
    // stays empty rather than becoming a pair of quotes.
    if (text.isEmpty() || (text.size() > 1 && text.startsWith(quote) && text.endsWith(quote))) {
        return text;
    }
    return quote + text + quote;
}

QString sqlquotes(const QString &text)
{
    QString t = text;
    return t.replace(QLatin1Char('\''), QLatin1String("''"));
}

// ---- Escapes and encodings ------------------------------------------------------------------------------

QString urlencodestr(const QString &text, bool blankasplus, bool keepreserved)
{
    static const QString reserved = QStringLiteral("!#$&'()*+,/:;=?@[]");
    QString out;
    out.reserve(text.size() * 3);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isasciialnum(c)) {
            out += c;
        } else if (u == ' ') {
            out += blankasplus ? QStringLiteral("+") : QStringLiteral("%20");
        } else if (keepreserved && reserved.contains(c)) {
            // The percent sign is not among the reserved characters, so it becomes %25 even with
            // keepreserved.
            out += c;
        } else if (u < 256) {
            // This also takes punctuation outside the reserved list: a-b becomes a%2Db. The value
            // is the character code, not UTF-8, so é gives %E9.
            out += hexbyte(u);
        } else {
            // A wider character becomes two escapes, high byte first: U+03A9 gives %03%A9.
            out += hexbyte(u >> 8) + hexbyte(u & 0xFF);
        }
    }
    return out;
}

// An escape gives the character of its byte value (0-255), never a combined multi-byte character:
// %C3%A9 gives two characters. Characters outside escapes are copied as they are.
QString urldecodestatus(const QString &text, bool plus, int &status)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(quote)) {
        status = 0;
        return text;
    }
    status = 1;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            // An escape cut off by the end of the text gives character 0 and ends the decoding. In
            // a complete one such as %2F, the two digits give 47, the slash.
            if (i + 2 >= n) {
                out += QChar();
                break;
            }
            // hextoint64 answers 0 for invalid digits, so a malformed escape also becomes
            // character 0, and status stays 1.
            const qint64 value = hextoint64(text.mid(i + 1, 2));
            out += QChar(static_cast<char16_t>(value & 0xFF));
            i += 2;
        } else if (c == QLatin1Char('+') && plus) {
            out += QLatin1Char(' ');
        } else {
            out += c;
        }
    }
    return out;
}

QString urldecodeplus(const QString &text, bool plus)
{
    int status = 0;
    return urldecodestatus(text, plus, status);
}

QString urldecodestr(const QString &text)
{
    return urldecodeplus(text, false);
}

QString escapesqlstr(const QString &text, bool alreadyplain)
{
    // Escaping an escaped text again must double its backslashes (a path such as C:\new stays a path), so
    // the text is never unescaped first.
    (void)alreadyplain;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    // Each source character is handled once and only out grows, so the backslashes added here are
    // not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case 8:
            out += QLatin1String("\\b");
            break;
        case 9:
            out += QLatin1String("\\t");
            break;
        case 10:
            out += QLatin1String("\\n");
            break;
        case 13:
            out += QLatin1String("\\r");
            break;
        case 26:
            out += QLatin1String("\\Z");
            break;
        case '"':
        case '%':
        case '\'':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Undoes escapesqlstr. An escape is consumed as a pair, so a doubled backslash followed by n gives
// a backslash and an n, not a line feed. A single backslash at the very end is kept.
QString unescapesqlstr(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case '0':
            out += QChar(0);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 't':
            out += QChar(9);
            break;
        case 'n':
            out += QChar(10);
            break;
        case 'r':
            out += QChar(13);
            break;
        case 'Z':
            out += QChar(26);
            break;
        default:
            // The backslash is dropped and the character kept, which covers escaped quotes,
            // percent signs and backslashes.
            out += next;
        }
    }
    return out;
}

qint64 hextoint64(const QString &text)
{
    QString t = text.toUpper();
    if (t.endsWith(QLatin1Char('H'))) {
        t.chop(1);
    }
    // The digits gather in an unsigned value: 1F gives 1, then 1 * 16 + 15 = 31. An empty text
    // gives 0, so a caller cannot tell a rejected text from a true zero.
    quint64 value = 0;
    int significant = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= '0' && u <= '9') {
            digit = u - '0';
        } else if (u >= 'A' && u <= 'F') {
            digit = u - 'A' + 10;
        } else {
            return 0;
        }
        // Leading zeros are not counted, so a long zero-padded number is accepted; a seventeenth
        // significant digit would push bits out of the value and gives 0 instead.
        if (significant > 0 || digit != 0) {
            if (++significant > 16) {
                return 0;
            }
        }
        value = (value << 4) | static_cast<quint64>(digit);
    }
    // Sixteen digits fill the 64 bits as two's complement: FFFFFFFFFFFFFFFF is -1.
    return static_cast<qint64>(value);
}

// The result can be longer than the text: U+03A9 becomes the bytes 03 and A9. ansitotext restores
// characters below 256 but reads such a pair as two characters.
QByteArray texttoansi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 256) {
            out += static_cast<char>(u);
        } else {
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        }
    }
    return out;
}

QString ansitotext(const QByteArray &text)
{
    return QString::fromLatin1(text);
}

QString shortstringtotext(const QByteArray &text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Without the unsigned cast, a length above 127 could turn negative where char is signed.
    // mid() stops at the end of the data if the length byte promises more, and bytes past that
    // length are ignored: 2 followed by ABC gives AB.
    const int length = static_cast<unsigned char>(text.at(0));
    return QString::fromLatin1(text.mid(1, length));
}

// ---- File names -----------------------------------------------------------------------------------------

QString makevalidfilename(const QString &text)
{
    // Replaces one for one, so the length stays the same, and letters outside ASCII are kept:
    // a:b?.txt becomes a_b_.txt.
    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).unicode() < 32 || bad.contains(out.at(i))) {
            out[i] = QLatin1Char('_');
        }
    }
    return out;
}

QString makesafename(const QString &text, bool punctuationonly)
{
    static const QString punctuation = QStringLiteral("\"`|!#$&'+/:<=>?@\\{}");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // The flag chooses between a list of forbidden characters and a list of allowed ones. a
        // b.txt stays as it is with the flag set, since blank and dot are not listed, and becomes
        // a_b_txt without it.
        if (punctuationonly ? punctuation.contains(c) : !isasciialnum(c)) {
            out[i] = QLatin1Char('_');
        }
    }
    return out;
}

// ---- Texts in order files -------------------------------------------------------------------------------

QString blankcontrols(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

QString ansifixedfield(const QString &text, int width)
{
    // Measured in the bytes written: a character outside the basic plane is two UTF-16 units but
    // one byte.
    return platform::fromAnsi(platform::toAnsi(blankcontrols(text)))
        .leftJustified(width, QLatin1Char(' '), true);
}

// ---- Barcode and dump -----------------------------------------------------------------------------------

// Code set B of the common Code 128 fonts: values 0-94 are characters 32-126, values 95-106 are
// characters 195-206; start B is 204 (value 104), stop is 206.
QString makecode128(const QString &text)
{
    if (text.isEmpty()) {
        return {};
    }
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 125) {
            return {};
        }
    }
    const QChar start(204);
    const QChar stop(206);
    // The start character's value, 204 - 100 = 104, begins the checksum, and each character adds
    // its value times its position, counted from 1. For AB: (104 + 1 * 33) % 103 = 34, then (34 +
    // 2 * 34) % 103 = 102.
    int check = start.unicode() - 100;
    int position = 0;
    for (QChar c : text) {
        ++position;
        check = (check + position * (c.unicode() - 32)) % 103;
    }
    // Values from 95 up lie in the font's second range: 102 gives character 202, while 34 would
    // give 66, the letter B.
    const QChar checkchar(check < 95 ? check + 32 : check + 100);
    return start + text + checkchar + stop;
}

// start is a 1-based position, but the result is an offset from it, counted from 0. Scanning runs
// backwards, so the first hit is the last non-numeric character; -1 means that none was found. For
// A1B23x with start 1 and count 5, the digits 3 and 2 are passed and B gives 2.
int lastnonnumeric(const QString &text, int start, int count)
{
    // The sum is made in 64 bits so that a large start and count cannot overflow int.
    if (static_cast<qint64>(start) + count - 1 >= text.size()) {
        return count - 1;
    }
    for (int offset = count - 1; offset >= 0; --offset) {
        if (!isnumberstr(QString(charat(text, start + offset)))) {
            return offset;
        }
    }
    return -1;
}

void dumpbytes(const QByteArray &bytes, QStringList &lines)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, so the cast keeps the value between 0 and 255.
        const int b = static_cast<unsigned char>(bytes.at(i));
        const int next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes.at(i + 1)) : 0;
        // The word takes this byte as its low half and the next as its high half: 34 and 12 in
        // hexadecimal give 1234, or 4660. It is signed, so two FF bytes give -1; the last byte has
        // no partner and shows 0.
        const int word =
            i + 1 < bytes.size() ? static_cast<qint16>(static_cast<quint16>(b | (next << 8))) : 0;
        QString line =
            inttostrpad(static_cast<int>(i), 6) + QLatin1Char(' ') + inttostrpad(b, 3) + QLatin1Char(' ');
        // Codes up to 31 are shown as # and their number, so a line feed in the data cannot break
        // the line of the dump.
        line += b > 31 ? QString(QLatin1Char(' ')) + QChar(static_cast<char16_t>(b))
                       : QLatin1Char('#') + inttostrsafe(b);
        line += inttostrpad(b, 6) + inttostrpad(b, 6) + inttostrpad(static_cast<signed char>(b), 6) +
                inttostrpad(word, 6);
        lines << line;
    }
}
