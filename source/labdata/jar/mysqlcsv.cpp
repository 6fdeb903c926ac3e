// The MySQL table's CSV copies (RFC 4180, 8-bit text) and record text.

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "labdata/jar/jarsession.h"
#include "labdata/jar/mysqljartable.h"
#include "platform/codepage.h"
#include "platform/filelookup.h"
#include "platform/formatsettings.h"

#include <QFileInfo>

QString mysqlescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case 26:
            out += QLatin1String("\\Z");
            break;
        case '"':
        case '\'':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool tmysqljartable::SaveToCsv(const QString &AsciiFilePath, QChar Delimiter, QChar Separator,
                               bool WriteHeader)
{
    if (!cds || !cds->active()) {
        return false;
    }
    // A value is enclosed in the quote character; a quote character inside it is doubled, so separators
    // and line breaks inside a value stay inside it.
    const QString quote(Delimiter);
    const QString doubled = quote + quote;
    auto quoted = [&](const QString &v) { return quote + QString(v).replace(quote, doubled) + quote; };
    QString out;
    if (WriteHeader) {
        QStringList names;
        for (const auto &f : cds->fielddefs()) {
            names << quoted(f.name);
        }
        out += names.join(Separator) + QStringLiteral("\r\n");
    }
    for (cds->first(); !cds->eof(); cds->next()) {
        QStringList parts;
        for (int i = 0; i < cds->fieldcount(); ++i) {
            const tfielddef &f = cds->fielddefs()[i];
            if (cds->isnull(i)) {
                parts << QString();
            } else if (f.isnumeric()) {
                parts << cds->text(i);
            } else {
                parts << quoted(cds->text(i));
            }
        }
        out += parts.join(Separator) + QStringLiteral("\r\n");
    }
    return writebytestofile(platform::toAnsi(out), AsciiFilePath);
}

namespace
{

// The line end of the file's first line (CR LF, LF or a lone CR); CR LF when it has none.
QByteArray firstlineend(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    if (cr >= 0 && (at < 0 || cr < at - 1)) {
        return QByteArrayLiteral("\r");
    }
    if (at > 0 && bytes.at(at - 1) == '\r') {
        return QByteArrayLiteral("\r\n");
    }
    return at >= 0 ? QByteArrayLiteral("\n") : QByteArrayLiteral("\r\n");
}

// The file without its blank rows after the first, read as the bulk loader reads it: a field that
// starts with a double quote runs to a quote followed by the delimiter, the line end or the end of
// the file (a doubled quote inside is one quote), so a blank line inside such a value stays. Every
// other byte is kept as it is.
QByteArray withoutblankrows(const QByteArray &bytes, const QByteArray &delimiter,
                            const QByteArray &terminator)
{
    const qsizetype n = bytes.size();
    auto at = [&](qsizetype p, const QByteArray &what) {
        return !what.isEmpty() && p < n && QByteArrayView(bytes).sliced(p).startsWith(what);
    };
    QByteArray out;
    out.reserve(n);
    bool rowstart = true;
    bool firstrow = true;
    qsizetype i = 0;
    while (i < n) {
        if (rowstart && !firstrow && at(i, terminator)) {
            i += terminator.size();
            continue;
        }
        rowstart = false;
        if (bytes.at(i) == '"') {
            out += bytes.at(i++);
            while (i < n) {
                const bool quote = bytes.at(i) == '"';
                if (quote && i + 1 < n && bytes.at(i + 1) == '"') {
                    out += bytes.mid(i, 2);
                    i += 2;
                    continue;
                }
                out += bytes.at(i++);
                if (quote && (i == n || at(i, delimiter) || at(i, terminator))) {
                    break;
                }
            }
        }
        while (i < n && !at(i, delimiter) && !at(i, terminator)) {
            out += bytes.at(i++);
        }
        if (at(i, delimiter)) {
            out += delimiter;
            i += delimiter.size();
        } else if (at(i, terminator)) {
            out += terminator;
            i += terminator.size();
            rowstart = true;
            firstrow = false;
        }
    }
    return out;
}

} // namespace

void tmysqljartable::LoadfromCSV(const QString &aFilename, QChar aInsertMode)
{
    // Temporaries of this file that a killed tidy-up left beside it go once they are an hour old;
    // the folder's other files are not ours to touch.
    const QFileInfo csv(platform::findPath(aFilename));
    removestaletemporaries(csv.absolutePath(), csv.fileName());
    QStringList lines;
    loadlistfromfile(lines, aFilename);
    if (lines.isEmpty()) {
        return;
    }
    QChar delimiter;
    detectlistdelimiter(lines, delimiter);
    // Blank rows are taken out of the file itself, byte for byte: rewriting it from its lines would
    // change the line ends and code page of every value and cut a blank line out of a quoted value.
    // The statement names the line end the file has.
    const QByteArray bytes = loadfilebytes(aFilename);
    const QByteArray terminatorbytes = firstlineend(bytes);
    const QByteArray kept = withoutblankrows(
        bytes, delimiter.isNull() ? QByteArray(1, '\0') : platform::toAnsi(QString(delimiter)),
        terminatorbytes);
    if (kept != bytes) {
        writebytestofile(kept, aFilename);
    }
    const QString terminator = QString::fromLatin1(terminatorbytes);
    // The bulk loader knows REPLACE, IGNORE or no word; an insert mode of "I" sends no word.
    QString word;
    switch (aInsertMode.toUpper().unicode()) {
    case 'G':
        word = QStringLiteral("IGNORE");
        break;
    case 'R':
        word = QStringLiteral("REPLACE");
        break;
    default:
        break;
    }
    QString escterminator = terminator;
    escterminator.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
    QString file = aFilename;
    file.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    QString delim = delimiter.isNull() ? QString(QChar(0)) : QString(delimiter);
    if (delim == QLatin1String("\\") || delim == QLatin1String("'")) {
        delim.prepend(QLatin1Char('\\'));
    }
    // The file is 8-bit text (latin1 on the server is the same code page) and, as RFC 4180 has it,
    // knows no backslash escapes: a backslash in a value stays a backslash.
    const QString load = QStringLiteral("LOAD DATA LOCAL INFILE '") + file + QStringLiteral("' ") + word +
                         QStringLiteral(" INTO TABLE `") + tablename +
                         QStringLiteral("` CHARACTER SET latin1 FIELDS TERMINATED BY '") + delim +
                         QStringLiteral("' ENCLOSED BY '\"' ESCAPED BY '' LINES TERMINATED BY '") +
                         escterminator + QStringLiteral("' IGNORE 1 ROWS");
    lastloadstatement = QStringLiteral("SET GLOBAL local_infile=1;\r\n") + load;
    const bool keep = jarsession && jarsession->writetolog;
    if (jarsession) {
        jarsession->writetolog = true;
    }
    ExecSQL(QStringLiteral("SET GLOBAL local_infile=1"), true);
    ExecSQL(load, true);
    if (jarsession) {
        jarsession->writetolog = keep;
    }
}

QString tmysqljartable::Dataasstr()
{
    QString line;
    if (!cds) {
        return line;
    }
    for (int i = 0; i < cds->fieldcount(); ++i) {
        addquotedfield(line, mysqlescape(cds->text(i)), QLatin1Char(','));
    }
    return line;
}

QString tmysqljartable::FieldNamesasstr()
{
    QString line;
    if (!cds) {
        return line;
    }
    for (const auto &f : cds->fielddefs()) {
        adddelimfield(line, QLatin1Char('`') + f.name + QLatin1Char('`'), QLatin1Char(','));
    }
    return line;
}
