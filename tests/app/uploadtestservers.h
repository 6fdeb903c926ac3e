#pragma once
// Loopback servers for the upload tests: the laboratory script (multipart posts) and the laboratory
// product's SOAP service, both over the tests' HTTP server (tests/foundation/httptestserver.h).

#include "../foundation/httptestserver.h"

#include "foundation/textroutines.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>

#include <functional>

namespace uploadtest
{

// One SOAP call as the service read it.
struct soapcall {
    bool parsed = false;
    QString operation;
    QString value; // the one argument
};

inline soapcall readsoapcall(const QByteArray &xml)
{
    soapcall call;
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Envelope"))
        return call;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Body"))
        return call;
    if (!reader.readNextStartElement())
        return call;
    call.operation = reader.name().toString();
    if (reader.readNextStartElement())
        call.value = reader.readElementText();
    call.parsed = !reader.hasError();
    return call;
}

inline httptest::response soapanswer(const QString &operation, const QString &text)
{
    httptest::response r;
    r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"))};
    r.body = QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
                            "<NS1:%1Response xmlns:NS1=\"urn:ProcessorIntf-IProcessor\"><return "
                            "xsi:type=\"xsd:string\">%2</return></NS1:%1Response></SOAP-ENV:Body>"
                            "</SOAP-ENV:Envelope>")
                 .arg(operation, text.toHtmlEscaped())
                 .toUtf8();
    return r;
}

// The request lines of an upload or user-data call, decoded.
inline QStringList requestlines(const soapcall &call)
{
    return urldecodestr(call.value).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

inline QString requestvalue(const soapcall &call, const QString &name)
{
    for (const QString &line : requestlines(call)) {
        if (line.startsWith(name + QLatin1Char('=')))
            return line.mid(name.size() + 1);
    }
    return {};
}

// A service that answers uploads with "<date time>Saved: <job>" (or what reply gives for the job)
// and the user-data request with the given lines. Its answers are escaped as the program escapes its
// requests, or with utf8 as UTF-8 bytes.
inline httptest::server::handler soapservice(std::function<QString(const QString &job)> reply = {},
                                             QString userdata = QString(), bool utf8 = false)
{
    const auto escape = [utf8](const QString &text) {
        return utf8 ? QString::fromLatin1(QUrl::toPercentEncoding(text)) : urlencodestr(text, false, false);
    };
    return [reply, userdata, escape](const httptest::request &req) {
        const soapcall call = readsoapcall(req.body);
        if (!call.parsed)
            return httptest::response::text(400, "Bad Request");
        if (call.operation == QLatin1String("doUploadtracefile")) {
            const QString job = requestvalue(call, QStringLiteral("Job"));
            const QString text = reply ? reply(job) : QStringLiteral("15/01/2024 10:00:00Saved: ") + job;
            return soapanswer(call.operation, escape(text));
        }
        if (call.operation == QLatin1String("doGetUser"))
            return soapanswer(call.operation, escape(userdata));
        return httptest::response::text(500, "Internal Server Error");
    };
}

} // namespace uploadtest
