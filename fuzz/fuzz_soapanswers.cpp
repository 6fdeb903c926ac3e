// Feeds bytes to the readers of the web services' answers; the first byte chooses the reader:
// 0 a SOAP answer, 1 a service description, 2 an installer service's file data answer, 3 a file
// from the service's file store (percent-encoded). Every text the envelope writer takes comes back
// whole from the answer reader, and what the percent encoder writes of an 8-bit text decodes to the same
// text.

#include "fuzzcheck.h"

#include "foundation/textroutines.h"
#include "labconnect/soapservices.h"
#include "labconnect/versioncheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace
{

// Characters XML 1.0 cannot carry at all: the reader refuses them, whatever the writer does.
bool xmlcarries(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
            return false;
    }
    return true;
}

void soapanswer(const QByteArray &bytes)
{
    bool ok = true;
    try {
        soapanswertext(bytes, ok);
    } catch (const esoapexception &) {
    }

    // The bytes as a UTF-8 text in an answer of the service's own shape.
    const QString text = QString::fromUtf8(bytes);
    QByteArray answer;
    try {
        answer = soapenvelope(isimpleprocessorinterface(), QStringLiteral("dodownloadtracefileResponse"),
                              {{QStringLiteral("return"), text}});
    } catch (const esoapexception &) {
        check(!xmlcarries(text));
        return;
    }
    check(xmlcarries(text) || text.contains(QChar(0xFFFE)) || text.contains(QChar(0xFFFF)));
    const QString back = soapanswertext(answer, ok);
    if (xmlcarries(text)) {
        check(ok);
        check(back == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        soapanswer(bytes);
        break;
    case 1: {
        const QString address = soapwsdladdress(bytes, isimpleprocessorinterface().servicename,
                                                isimpleprocessorinterface().portname);
        soapwsdladdress(bytes, iprocessorinterface().servicename, iprocessorinterface().portname);
        check(!address.contains(QChar(0)));
        break;
    }
    case 2: {
        const QString answer = QString::fromLatin1(bytes);
        const QString text = decodefiledataanswer(answer);
        check(!text.contains(QLatin1Char('"')));
        QDateTime servertime;
        if (parseversionanswer(answer, installername, servertime))
            check(text.contains(installername, Qt::CaseInsensitive));
        else
            check(!servertime.isValid());
        break;
    }
    default: {
        urldecodestr(QString::fromUtf8(bytes));
        // The encoding is byte by byte (a character above 255 goes as its two bytes), so the
        // round trip holds for 8-bit texts.
        const QString answer = QString::fromLatin1(bytes);
        urldecodestr(answer);
        check(urldecodestr(urlencodestr(answer, false, false)) == answer);
        break;
    }
    }
    return 0;
}
