#include "labdata/jar/sqlscript.h"

#include "platform/codepage.h"

#include <QDateTime>

QStringList splitsqlstatements(const QString &script)
{
    QStringList statements;
    QString current;
    const int n = int(script.size());
    int i = 0;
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
                if (d == QLatin1Char('\\') && c != QLatin1Char('`') && i + 1 < n) {
                    current += d;
                    current += script[i + 1];
                    i += 2;
                    continue;
                }
                current += d;
                ++i;
                if (d == c) {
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
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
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
    push();
    return statements;
}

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
        return sqlliteraltext(platform::fromAnsi(value.toByteArray()));
    case QMetaType::QDateTime:
        return sqlliteraltext(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return sqlliteraltext(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlliteraltext(QString::number(value.toDouble(), 'g', 17));
    default:
        return sqlliteraltext(value.toString());
    }
}
