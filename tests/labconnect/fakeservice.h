#pragma once
// A loopback stand-in for the laboratory product's web service: it reads each SOAP call, keeps the
// operation and its URL-decoded request, and answers with the text a test sets per operation
// (URL-encoded as the real service does). Needs httptestserver.cpp in the test program.

#include "foundation/httptestserver.h"
#include "foundation/textroutines.h"

#include <QMap>
#include <QXmlStreamReader>

#include <functional>
#include <mutex>

namespace testsupport
{

class FakeWebService
{
public:
    struct call {
        QString operation;
        QString request; // URL-decoded
    };

    FakeWebService() : m_server([this](const httptest::request &req) { return answer(req); }) {}

    bool listening() const { return m_server.listening(); }
    QString url(const QString &path = QStringLiteral("/soap")) const { return m_server.url(path); }
    httptest::server &server() { return m_server; }

    // The (plain) answer to an operation; "OK" when none is set.
    void setanswer(const QString &operation, const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[operation] = text;
    }
    // Answers each call by its request instead of by operation; a reply with a fault makes the call
    // fail with a SOAP fault carrying that text.
    struct reply {
        QString text;
        QString fault;
    };
    void setresponder(std::function<reply(const call &)> responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }
    // Every answer floods: its text is followed by this many more bytes, with no length given, as fast
    // as the client takes them (0: plain answers).
    void setflood(qint64 bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flood = bytes;
    }
    QList<call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    // "a=1&b=2" or CR LF lines into name/value pairs (first "=" splits).
    static QMap<QString, QString> fields(const QString &request)
    {
        QMap<QString, QString> result;
        const QStringList parts = request.contains(QLatin1String("\r\n"))
                                      ? request.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                      : request.split(QLatin1Char('&'));
        for (const QString &part : parts) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq > 0)
                result[part.left(eq)] = part.mid(eq + 1);
        }
        return result;
    }

private:
    httptest::response answer(const httptest::request &req)
    {
        QXmlStreamReader reader(req.body);
        QString operation;
        QString ns;
        QString value;
        // Envelope, Body, the operation, its one argument.
        for (int depth = 0; depth < 3 && reader.readNextStartElement(); ++depth) {
            if (depth == 2) {
                operation = reader.name().toString();
                ns = reader.namespaceUri().toString();
            }
        }
        if (reader.readNextStartElement())
            value = reader.readElementText();
        reply answer;
        std::function<reply(const call &)> responder;
        const call received{operation, urldecodestr(value)};
        qint64 flood = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            flood = m_flood;
            m_calls << received;
            answer.text = m_answers.value(operation, QStringLiteral("OK"));
            responder = m_responder;
        }
        if (responder)
            answer = responder(received);
        if (flood > 0) {
            // The answer's text never ends.
            httptest::response r;
            r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"))};
            r.body =
                QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                               "<NS1:%1Response xmlns:NS1=\"%2\"><return>")
                    .arg(operation, ns)
                    .toUtf8();
            r.nolength = true;
            r.flood = flood;
            return r;
        }
        if (!answer.fault.isEmpty()) {
            httptest::response fault;
            fault.status = 500;
            fault.reason = "Internal Server Error";
            fault.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"))};
            fault.body =
                QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                               "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                               "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                               "<faultstring>%1</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
                               "</SOAP-ENV:Envelope>")
                    .arg(answer.fault.toHtmlEscaped())
                    .toUtf8();
            return fault;
        }
        const QString &text = answer.text;
        const QString encoded = urlencodestr(text, false, false).toHtmlEscaped();
        httptest::response r;
        r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"))};
        r.body = QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                                "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
                                "<NS1:%1Response xmlns:NS1=\"%2\"><return xsi:type=\"xsd:string\">%3</return>"
                                "</NS1:%1Response></SOAP-ENV:Body></SOAP-ENV:Envelope>")
                     .arg(operation, ns, encoded)
                     .toUtf8();
        return r;
    }

    mutable std::mutex m_mutex;
    QMap<QString, QString> m_answers;
    QList<call> m_calls;
    std::function<reply(const call &)> m_responder;
    qint64 m_flood = 0;
    httptest::server m_server;
};

} // namespace testsupport
