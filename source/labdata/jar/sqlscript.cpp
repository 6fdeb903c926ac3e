/*
 * Cuts SQL scripts into statements, decodes script files and writes values as MySQL literals.
 * splitsqlstatements and sqlquotesclosed each walk the text character by character with the same
 * quote rules, one over a whole script and the other over a single line. sqlliteral picks the form
 * by the value's type and leaves the quoting of everything but NULL and bytes to sqlliteraltext.
 * The functions share no state.
 */
#include "labdata/jar/sqlscript.h"

#include "platform/codepage.h"

#include <QDateTime>
#include <QRegularExpression>

QStringList splitsqlstatements(const QString &script)
{
    QStringList statements;
    QString current;
    const int n = int(script.size());
    int i = 0;
    // Blank text between two semicolons adds no statement, so ";;" yields nothing.
    auto push = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty()) {
            statements << s;
        }
        current.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A quoted run: ends at the same quote not escaped and not doubled.
            current += c;
            ++i;
            while (i < n) {
                const QChar d = script[i];
                // The backslash and its follower are copied as a pair, so \' cannot end the run.
                // Between backquotes a backslash is an ordinary character.
                if (d == QLatin1Char('\\') && c != QLatin1Char('`') && i + 1 < n) {
                    current += d;
                    current += script[i + 1];
                    i += 2;
                    continue;
                }
                current += d;
                ++i;
                if (d == c) {
                    // In 'it''s' the second quote of the pair is copied here and the run goes on.
                    // A quote that is never closed takes the rest of the script, semicolons
                    // included.
                    if (i < n && script[i] == c) {
                        current += script[i];
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if ((c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) ||
            c == QLatin1Char('#')) {
            while (i < n && script[i] != QLatin1Char('\n')) {
                ++i;
            }
            // The space keeps the words on both sides of a comment apart.
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            const bool executable =
                (i + 2 < n && script[i + 2] == QLatin1Char('!')) ||
                (i + 3 < n && script[i + 2] == QLatin1Char('M') && script[i + 3] == QLatin1Char('!'));
            // An executable comment is copied in one piece, so a semicolon inside it does not
            // split the statement.
            current += executable ? script.mid(i, stop - i) : QStringLiteral(" ");
            i = stop;
            continue;
        }
        if (c == QLatin1Char(';')) {
            push();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement needs no semicolon.
    push();
    return statements;
}

// Both kinds of quote are escaped whichever one encloses the text, so the result holds for either:
// a'b becomes 'a\'b'. The escapes rely on MySQL reading backslashes, which SQLite does not do.
QString sqlliteraltext(const QString &text, QChar quote)
{
    QString out;
    out.reserve(text.size() + 2);
    out += quote;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0:
            out += QLatin1String("\\0");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 26:
            out += QLatin1String("\\Z");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    out += quote;
    return out;
}

QString sqlliteral(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("NULL");
    }
    switch (value.metaType().id()) {
    case QMetaType::QByteArray:
        // Bytes as bytes: a hex literal is read back unchanged whatever the connection's character set.
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex().toUpper()) +
               QLatin1Char('\'');
    case QMetaType::QDateTime:
        // Fractions of a second are dropped.
        return sqlliteraltext(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return sqlliteraltext(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits bring a double back exactly: 0.1 is written as
        // '0.10000000000000001'.
        return sqlliteraltext(QString::number(value.toDouble(), 'g', 17));
    default:
        return sqlliteraltext(value.toString());
    }
}

QString decodesqlscript(const QByteArray &bytes, bool *utf8)
{
    static const QRegularExpression setnames(QStringLiteral("SET\\s+NAMES\\s+['\"]?utf8"),
                                             QRegularExpression::CaseInsensitiveOption);
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    // Latin-1 turns each byte into one character, so the ASCII pattern is found whatever the real
    // encoding. Only the first 65536 bytes are searched, and a SET NAMES further down does not
    // count.
    const bool isutf8 = mark || setnames.match(QString::fromLatin1(bytes.left(65536))).hasMatch();
    if (utf8) {
        *utf8 = isutf8;
    }
    if (!isutf8) {
        return platform::fromAnsi(bytes);
    }
    return QString::fromUtf8(mark ? bytes.mid(3) : bytes);
}

bool sqlquotesclosed(const QString &line)
{
    // A null character means that no quote is open. Each call starts that way, so the line must
    // not begin inside quoted text.
    QChar open;
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (open.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
                open = c;
            } else if (c == QLatin1Char('#') ||
                       (c == QLatin1Char('-') && i + 1 < n && line[i + 1] == QLatin1Char('-'))) {
                // Quotes in a comment do not count: "-- don't" is closed, while "don't" alone is
                // not.
                break;
            }
        } else if (c == QLatin1Char('\\') && open != QLatin1Char('`')) {
            ++i;
        } else if (c == open) {
            // A doubled quote stands for itself and leaves the text open.
            if (i + 1 < n && line[i + 1] == open) {
                ++i;
            } else {
                open = QChar();
            }
        }
    }
    return open.isNull();
}
