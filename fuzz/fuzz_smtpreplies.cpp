// Feeds bytes to the reading of an SMTP server's replies for the session log, cut into lines at
// line feeds as the transfer library hands them over (each with its CR LF). A kept line holds no
// control character, so a reply never makes a log line of its own, and has no blank at either end.

#include "fuzzcheck.h"

#include "foundation/smtpmail.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> replies{bytes};
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            replies << bytes.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    for (const QByteArray &reply : replies) {
        const QString line = smtpreplyline(reply.constData(), reply.size());
        check(line == line.trimmed());
        for (const QChar c : line)
            check(c.unicode() >= 0x20 && c.unicode() != 0x7F &&
                  !(c.unicode() >= 0x80 && c.unicode() < 0xA0) && c != QChar::LineSeparator &&
                  c != QChar::ParagraphSeparator);
    }
    return 0;
}
