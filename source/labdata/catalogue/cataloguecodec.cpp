#include "cataloguecodec.h"

#include "foundation/conversions.h"
#include "foundation/textroutines.h"

#include <cmath>

namespace cataloguecodec
{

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
            fields.append(f);
        }
    }
    return fields;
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

void addfield(QString &line, const QString &field, QChar delimiter)
{
    const QString f =
        (field.size() == 1 && field.at(0) == QChar(0)) ? QString() : quotefield(field, delimiter);
    if (!line.isEmpty()) {
        line += delimiter;
        line += f;
    } else {
        line = f.isEmpty() ? QStringLiteral(" ") : f;
    }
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

bool flagnotzero(const QString &text)
{
    return text != QLatin1String("0");
}

int decimaltothousandths(const QString &text)
{
    const double v = strtofloatsafe(text) * 1000.0;
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9)
        return 0;
    return static_cast<int>(std::nearbyint(v));
}

bool holdsdecimalmark(const QString &text)
{
    return text.contains(QLatin1Char('.')) || text.contains(QLatin1Char(','));
}

} // namespace cataloguecodec
