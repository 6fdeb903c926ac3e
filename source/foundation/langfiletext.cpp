#include "foundation/langfiletext.h"

#include "foundation/fileroutines.h"
#include "foundation/stringlists.h"
#include "platform/codepage.h"
#include "platform/fileopen.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace
{

// Whether the bytes hold at least one whole, valid UTF-8 sequence of two or more bytes.
bool holdsutf8sequence(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                           : 0;
        if (length == 0 || i + length > bytes.size())
            continue;
        // A lead byte not followed by a continuation byte starts no sequence (quick for 8-bit text).
        if ((static_cast<unsigned char>(bytes.at(i + 1)) & 0xC0) != 0x80)
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(bytes.mid(i, length));
        if (!utf8.hasError() && !decoded.isEmpty())
            return true;
    }
    return false;
}

bool isutf16(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool hasutf8mark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Whether the bytes are UTF-8 throughout (after a mark).
bool wholeutf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(hasutf8mark(bytes) ? bytes.mid(3) : bytes);
    return !utf8.hasError();
}

} // namespace

QStringList langfilelines(const QByteArray &bytes, bool *eightbit)
{
    if (eightbit)
        *eightbit = false;
    // UTF-16 (a Windows editor's "Unicode") by its byte-order mark.
    if (isutf16(bytes))
        return textlines(bytes);
    const QByteArray body = hasutf8mark(bytes) ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return splitlines(text);
    if (!holdsutf8sequence(body)) {
        if (eightbit)
            *eightbit = true;
        return splitlines(platform::fromAnsi(body));
    }
    // UTF-8 with a stray byte: each line that is valid UTF-8 is read so, only the others as 8-bit text.
    QByteArray breaks = body;
    breaks.replace("\r\n", "\n").replace('\r', '\n');
    if (breaks.endsWith('\n'))
        breaks.chop(1);
    QStringList lines;
    for (const QByteArray &line : breaks.split('\n')) {
        QStringDecoder lineutf8(QStringDecoder::Utf8);
        const QString decoded = lineutf8.decode(line);
        lines.append(lineutf8.hasError() ? platform::fromAnsi(line) : decoded);
    }
    return lines;
}

QByteArray langfileutf8(const QStringList &lines, bool mark)
{
    QByteArray bytes = mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool writelangfilebytes(const QByteArray &bytes, const QString &filename)
{
    // A larger file would never be read again.
    if (bytes.size() > maxlangfilebytes)
        return false;
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return platform::commitSaveFile(file);
}

QString langfilekeptname(const QString &filename)
{
    return filename + QLatin1String(".8bit");
}

bool readlangfiletext(const QString &filename, tlangfiletext &text, QString *error, bool *found)
{
    text = tlangfiletext();
    bool ok = false;
    bool there = false;
    text.bytes = readexistingfilebytes(filename, maxlangfilebytes, &ok, &there);
    if (found)
        *found = there;
    if (!ok) {
        text.bytes.clear();
        if (error && there)
            *error = QStringLiteral("Language file %1 not read (larger than %2 bytes, or not readable)")
                         .arg(filename)
                         .arg(maxlangfilebytes);
        return false;
    }
    text.lines = langfilelines(text.bytes);
    return true;
}

QString langfiletoolarge(const QString &filename, qsizetype size)
{
    return QStringLiteral("Language file %1 not saved: it would be %2 bytes, larger than any language file "
                          "(%3 bytes), and never read again")
        .arg(filename)
        .arg(size)
        .arg(maxlangfilebytes);
}

bool savelangfiletext(const QStringList &lines, const QString &filename, const QByteArray &readbytes,
                      QString *error, QByteArray *written)
{
    const auto write = [&](const QByteArray &bytes) {
        if (bytes.size() > maxlangfilebytes) {
            if (error)
                *error = langfiletoolarge(filename, bytes.size());
            return false;
        }
        if (!writelangfilebytes(bytes, filename)) {
            if (error)
                *error = QStringLiteral("Language file %1 could not be written").arg(filename);
            return false;
        }
        if (written)
            *written = bytes;
        return true;
    };
    if (isutf16(readbytes) || wholeutf8(readbytes))
        return write(langfileutf8(lines, isutf16(readbytes) || hasutf8mark(readbytes)));

    // 8-bit text, whole or in some lines: its old bytes are kept before it is stored as UTF-8. Text that
    // grows past the bound as UTF-8 stays 8-bit text.
    const QByteArray utf8 = langfileutf8(lines, true);
    const QString kept = langfilekeptname(filename);
    bool keptok = false;
    if (utf8.size() > maxlangfilebytes) {
        // Stays 8-bit text below.
    } else if (!QFileInfo::exists(kept)) {
        keptok = writelangfilebytes(readbytes, kept);
    } else {
        bool ok = false;
        keptok = readexistingfilebytes(kept, maxlangfilebytes, &ok, nullptr) == readbytes && ok;
    }
    if (keptok)
        return write(utf8);

    // No place for the old bytes: the file stays 8-bit text, when its lines come back from that as they are.
    QByteArray bytes;
    bool fits = true;
    for (const QString &line : lines) {
        bool ok = false;
        bytes += platform::toAnsi(line, &ok);
        bytes += "\r\n";
        fits = fits && ok;
    }
    if (fits && langfilelines(bytes) == lines)
        return write(bytes);
    if (error) {
        *error = utf8.size() > maxlangfilebytes
                     ? langfiletoolarge(filename, utf8.size())
                     : QStringLiteral("Language file %1 not saved: its old 8-bit text could not be kept in %2, "
                                      "and the new text is not all 8-bit text")
                           .arg(filename, kept);
    }
    return false;
}
