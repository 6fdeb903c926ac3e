/*
 * Turns calls on the processor interfaces into SOAP 1.1 requests over HTTP and gives back the text
 * of the answer. A factory has prepareclient set up the address and proxy, then wraps the client
 * in an object whose methods all go through tsoapclient::invoke. That finds the address, builds
 * the envelope, posts it and parses the reply. Transport errors, bad statuses, faults and
 * unreadable answers all reach the caller as esoapexception. The client keeps its HTTP object and
 * the address found in a service description between calls.
 */
#include "labconnect/soapservices.h"

#include "foundation/qvlpost.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace
{

// Elements are matched by this namespace and not by prefix, so a server may choose its own prefix.
// A SOAP 1.2 envelope has another namespace and is not recognised.
const QString envelopens = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

// Text for an element or attribute. CR is kept as a reference (a parser would turn a raw one into
// LF); other control characters cannot travel in XML 1.0 and refuse the call.
QString xmlescaped(const QString &text)
{
    // One pass over the characters, so the ampersand of an entity just written is not escaped
    // again. Quotes are escaped because soapenvelope also puts the result inside an attribute.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
        case '\t':
            out += c;
            break;
        default:
            // Thrown while the envelope is being built, so the operation is not posted at all.
            if (c.unicode() < 0x20)
                throw esoapexception(
                    QStringLiteral("The request holds a control character that SOAP cannot carry."));
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray soapenvelope(const tsoapinterface &service, const QString &operation,
                        const QList<QPair<QString, QString>> &arguments)
{
    // Without an encoding in the declaration an XML parser assumes UTF-8, which is what the return
    // line produces.
    QString xml = service.encoding.isEmpty()
                      ? QStringLiteral("<?xml version=\"1.0\"?>")
                      : QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(service.encoding);
    xml += QStringLiteral(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">");
    // The operation and argument names are inserted as they stand and must be valid XML names;
    // only the namespace and the values are escaped.
    xml += QStringLiteral("<NS1:%1 xmlns:NS1=\"%2\">").arg(operation, xmlescaped(service.ns));
    // Both texts go into one arg call, which replaces the markers in a single pass. With two
    // chained calls, a value holding "%2" or "%1" could be changed by the second one.
    for (const auto &argument : arguments)
        xml += QStringLiteral("<%1 xsi:type=\"xsd:string\">%2</%1>")
                   .arg(argument.first, xmlescaped(argument.second));
    xml += QStringLiteral("</NS1:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>").arg(operation);
    return xml.toUtf8();
}

QString soapanswertext(const QByteArray &xml, bool &ok)
{
    // Stays false on every early return that finds no usable body, so the caller can tell an empty
    // answer from something that is not SOAP.
    ok = false;
    QXmlStreamReader reader(xml);
    // Down to the body.
    while (reader.readNextStartElement()) {
        // Going on without skipping makes the next read step into the envelope's children.
        // Anything else at that level, such as a Header, is skipped whole below.
        if (reader.namespaceUri() == envelopens && reader.name() == QLatin1String("Envelope"))
            continue;
        if (reader.namespaceUri() == envelopens && reader.name() == QLatin1String("Body"))
            break;
        reader.skipCurrentElement();
    }
    // The loop also ends when the envelope closes without a body or the text is not XML, so the
    // element reached has to be checked.
    if (reader.hasError() || reader.name() != QLatin1String("Body"))
        return QString();
    if (!reader.readNextStartElement()) {
        ok = !reader.hasError(); // an empty body
        return QString();
    }
    // A fault never returns to the caller: its faultstring is thrown, or the faultcode when there
    // is no such text. Other children, such as the detail, are passed over.
    if (reader.namespaceUri() == envelopens && reader.name() == QLatin1String("Fault")) {
        QString faultstring;
        QString faultcode;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("faultstring"))
                faultstring = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (reader.name() == QLatin1String("faultcode"))
                faultcode = reader.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                reader.skipCurrentElement();
        }
        throw esoapexception(faultstring.isEmpty() ? faultcode : faultstring);
    }
    // The operation's response element; its first child carries the answer.
    QString text;
    // For a body holding doGetUserResponse with a first child "abc" the result is "abc". Text of
    // nested elements is joined in, later children are not read, and a response element without
    // children gives an empty text with ok true.
    if (reader.readNextStartElement())
        text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    ok = !reader.hasError();
    return text;
}

QString soapwsdladdress(const QByteArray &xml, const QString &service, const QString &port)
{
    // Scans the tokens in order and keeps two flags instead of a tree. The address counts only
    // inside the named port of the named service, since two services may use the same port name.
    // Local names are compared, so the prefixes don't matter. The first match wins; no match or
    // broken XML gives an empty string.
    QXmlStreamReader reader(xml);
    bool inservice = false;
    bool inport = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.attributes().value(QLatin1String("name"));
            if (reader.name() == QLatin1String("service"))
                inservice = name == service;
            else if (reader.name() == QLatin1String("port"))
                inport = inservice && name == port;
            else if (inport && reader.name() == QLatin1String("address"))
                return reader.attributes().value(QLatin1String("location")).toString();
        } else if (token == QXmlStreamReader::EndElement) {
            // A self-closing element also delivers an end token, so the flags are cleared for it
            // too and an address further on is not taken by mistake.
            if (reader.name() == QLatin1String("service"))
                inservice = false;
            else if (reader.name() == QLatin1String("port"))
                inport = false;
        }
    }
    return QString();
}

namespace
{

// Implements the three operations both interfaces share, so each final class adds only its own.
// The description is held by reference and must outlive the object; the function-local statics
// passed by the factories do.
template <typename Interface> class tsoapservice : public Interface
{
public:
    tsoapservice(const tsoapinterface &service, std::shared_ptr<tsoapclient> client)
        : m_service(service), m_client(std::move(client))
    {
    }
    QString doGetFileData(const QString &Value) override
    {
        return call(QStringLiteral("doGetFileData"), Value);
    }
    QString doUploadtracefile(const QString &Value) override
    {
        return call(QStringLiteral("doUploadtracefile"), Value);
    }
    QString doSendEmail(const QString &Value) override { return call(QStringLiteral("doSendEmail"), Value); }

protected:
    // Each operation takes one string, sent as an element named "Value". Exceptions from invoke
    // pass straight through.
    QString call(const QString &operation, const QString &Value)
    {
        return m_client->invoke(m_service, operation, {{QStringLiteral("Value"), Value}});
    }

private:
    const tsoapinterface &m_service;
    std::shared_ptr<tsoapclient> m_client;
};

// Inherits the base constructors, and adds the one operation that the simple interface lacks here.
class tprocessor final : public tsoapservice<IProcessor>
{
public:
    using tsoapservice::tsoapservice;
    QString doGetUser(const QString &Value) override { return call(QStringLiteral("doGetUser"), Value); }
};

class tsimpleprocessor final : public tsoapservice<ISimple_Processor>
{
public:
    using tsoapservice::tsoapservice;
    QString dodownloadtracefile(const QString &Value) override
    {
        return call(QStringLiteral("dodownloadtracefile"), Value);
    }
};

// Fills in whatever the caller left out. A client handed in is changed in place and returned, so
// others sharing it see the new address and settings. An empty Addr means the debug server on this
// machine, with the path chosen by UseWSDL.
std::shared_ptr<tsoapclient> prepareclient(const tsoapinterface &service, bool UseWSDL, const QString &Addr,
                                           std::shared_ptr<tsoapclient> client,
                                           std::shared_ptr<TExtraSoapConfig> node)
{
    QString address = Addr;
    if (address.isEmpty())
        address = QStringLiteral("http://localhost:8081") +
                  (UseWSDL ? service.debugwsdlpath : service.debugsoappath);
    if (!client)
        client = std::make_shared<tsoapclient>();
    // The order is the node passed in, then the proxy settings file, then the node the client
    // already has. ReadProxyConfig may give nullptr, which also leaves the client's own node in
    // place.
    if (!node && QFileInfo::exists(proxysettingsfilename()))
        node = ReadProxyConfig(proxysettingsfilename());
    if (node)
        client->HTTPWebNode = node;
    // Dereferenced unchecked: a client handed in without a node of its own needs one from the
    // steps above.
    client->HTTPWebNode->UseUTF8InHeader = true;
    if (UseWSDL) {
        client->WSDLLocation = address;
        client->Service = service.servicename;
        client->Port = service.portname;
    } else {
        client->URL = address;
    }
    return client;
}

} // namespace

// The message is stored as UTF-8, so what() has to be read back as UTF-8.
esoapexception::esoapexception(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

const tsoapinterface &iprocessorinterface()
{
    // One instance for the life of the program, which the service objects rely on when they keep a
    // reference to it.
    static const tsoapinterface service{
        QStringLiteral("IProcessor"),
        QStringLiteral("urn:ProcessorIntf-IProcessor"),
        QStringLiteral("utf-8"),
        QStringLiteral("urn:ProcessorIntf-IProcessor#%operationName%"),
        QStringLiteral("IProcessorservice"),
        QStringLiteral("IProcessorPort"),
        QStringLiteral("/qvlwswad.qvlwsdebug/wsdl/IProcessor"),
        QStringLiteral("/qvlwswad.qvlwsdebug/soap/IProcessor"),
    };
    return service;
}

const tsoapinterface &isimpleprocessorinterface()
{
    static const tsoapinterface service{
        QStringLiteral("ISimple_Processor"),
        QStringLiteral("urn:Simple_ProcessorIntf-ISimple_Processor"),
        QString(),
        QStringLiteral("urn:Simple_ProcessorIntf-ISimple_Processor#%operationName%"),
        QStringLiteral("ISimple_Processorservice"),
        QStringLiteral("ISimple_ProcessorPort"),
        QStringLiteral("/qvlws_simple_debug.WS_Simple_Debug/wsdl/ISimple_Processor"),
        QStringLiteral("/qvlws_simple_debug.WS_Simple_Debug/soap/ISimple_Processor"),
    };
    return service;
}

// ---- The client ------------------------------------------------------------------------------------------

struct tsoapclient::thttp {
    // Kept in the source file so that the header needs only a forward declaration of the HTTP
    // client.
    TQVLPost post;
};

// Starts with a default node, so a new client can be configured before any proxy settings are
// known.
tsoapclient::tsoapclient()
    : HTTPWebNode(std::make_shared<TExtraSoapConfig>()), m_http(std::make_unique<thttp>())
{
}

// Defined here because destroying the unique_ptr needs the complete thttp type.
tsoapclient::~tsoapclient() = default;

namespace
{

// Takes the request by value, as it adds the node's proxy and time-outs to its own copy. Without a
// node the request keeps its defaults.
tqvlreply send(TQVLPost &post, const TExtraSoapConfig *node, tqvlrequest request)
{
    if (node) {
        const QString proxy = node->Proxy.trimmed();
        if (!proxy.isEmpty()) {
            // Splits at the last colon: "gate:8080" gives host "gate" and port 8080. With no
            // colon, or no number after it, the whole text is the host and the port is 3128.
            const qsizetype colon = proxy.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const int port = colon > 0 ? proxy.mid(colon + 1).toInt(&ok) : 0;
            request.proxy.host = ok ? proxy.left(colon) : proxy;
            request.proxy.port = ok ? port : 3128;
            request.proxy.user = node->UserName;
            request.proxy.password = node->Password;
        }
        request.connecttimeout = node->ConnectTimeout;
        request.stalltimeout = node->ReceiveTimeout;
        request.deadline = node->Deadline;
    }
    return post.SendRequest(request);
}

} // namespace

// A fixed URL comes first, then the address found earlier, and only then is the service
// description fetched. Invoke calls this for each request, so keeping the result saves a download
// every time.
QString tsoapclient::address()
{
    if (!URL.isEmpty())
        return URL;
    if (!m_resolved.isEmpty())
        return m_resolved;
    if (WSDLLocation.isEmpty())
        throw esoapexception(QStringLiteral("No address for the service."));
    tqvlrequest request;
    request.url = WSDLLocation;
    request.method = "GET";
    const tqvlreply reply = send(m_http->post, HTTPWebNode.get(), request);
    if (!reply.transferred)
        throw esoapexception(reply.error);
    if (reply.code != 200)
        throw esoapexception(reply.statusline);
    // An empty result is not taken as resolved, so after a failure the next call fetches the
    // description again.
    m_resolved = soapwsdladdress(reply.body, Service, Port);
    if (m_resolved.isEmpty())
        throw esoapexception(QStringLiteral("The service description at %1 names no address for %2 %3.")
                                 .arg(WSDLLocation, Service, Port));
    return m_resolved;
}

QString tsoapclient::invoke(const tsoapinterface &service, const QString &operation,
                            const QList<QPair<QString, QString>> &arguments)
{
    tqvlrequest request;
    // In WSDL mode the first call may send a GET from here, and can throw before the operation
    // itself is posted.
    request.url = address();
    request.method = "POST";
    request.body = soapenvelope(service, operation, arguments);
    const bool utf8 = HTTPWebNode && HTTPWebNode->UseUTF8InHeader;
    request.headers.append(utf8 ? QByteArray("Content-Type: text/xml; charset=\"utf-8\"")
                                : QByteArray("Content-Type: text/xml"));
    QString action = service.soapaction;
    // For doSendEmail on IProcessor this gives "urn:ProcessorIntf-IProcessor#doSendEmail". The
    // header value is sent in quotes, as SOAP 1.1 asks.
    action.replace(QLatin1String("%operationName%"), operation);
    request.headers.append("SOAPAction: \"" + action.toUtf8() + '"');

    const tqvlreply reply = send(m_http->post, HTTPWebNode.get(), request);
    if (!reply.transferred)
        throw esoapexception(reply.error);
    // A fault comes with status 500; soapanswertext throws its message.
    bool ok = false;
    QString text;
    // Parsed before the status is judged, so a fault's own message wins over the bare status line.
    // A 500 whose body holds no fault, such as an HTML page, falls through to the status check.
    if (reply.code == 200 || reply.code == 500)
        text = soapanswertext(reply.body, ok);
    if (reply.code != 200)
        throw esoapexception(reply.statusline);
    if (!ok)
        throw esoapexception(QStringLiteral("The answer of %1 is not a SOAP message.").arg(operation));
    return text;
}

// ---- Factories -------------------------------------------------------------------------------------------

std::shared_ptr<TExtraSoapConfig> ReadProxyConfig(const QString &inifilename)
{
    // Gives nullptr when readproxysettings reports false, which callers take as no proxy node.
    tproxysettings settings;
    if (!readproxysettings(inifilename, settings))
        return nullptr;
    auto node = std::make_shared<TExtraSoapConfig>();
    // Host and port are joined as text because send splits them again at the last colon.
    node->Proxy = settings.host + QLatin1Char(':') + QString::number(settings.port);
    node->UserName = settings.user;
    node->Password = settings.password;
    return node;
}

std::unique_ptr<IProcessor> GetIProcessor(bool UseWSDL, const QString &Addr,
                                          std::shared_ptr<tsoapclient> HTTPRIO,
                                          std::shared_ptr<TExtraSoapConfig> node)
{
    // The parameters are shared pointers, so a caller may keep its own copy of the client and go
    // on adjusting it.
    const tsoapinterface &service = iprocessorinterface();
    return std::make_unique<tprocessor>(
        service, prepareclient(service, UseWSDL, Addr, std::move(HTTPRIO), std::move(node)));
}

std::unique_ptr<ISimple_Processor> GetISimple_Processor(bool UseWSDL, const QString &Addr,
                                                        std::shared_ptr<tsoapclient> HTTPRIO,
                                                        std::shared_ptr<TExtraSoapConfig> node)
{
    const tsoapinterface &service = isimpleprocessorinterface();
    return std::make_unique<tsimpleprocessor>(
        service, prepareclient(service, UseWSDL, Addr, std::move(HTTPRIO), std::move(node)));
}

bool issimpleprocessoraddress(const QString &address)
{
    // Looks at the whole address, host name included, so "simple" anywhere in it selects the
    // simple interface. An empty address does not match and leads to IProcessor.
    return address.contains(QLatin1String("simple"), Qt::CaseInsensitive);
}

std::unique_ptr<tprocessorservice> getprocessorforaddress(const QString &address)
{
    // Both branches treat the address as the SOAP endpoint itself, not as a service description.
    // The caller gets only the operations common to both interfaces.
    if (issimpleprocessoraddress(address))
        return GetISimple_Processor(false, address);
    return GetIProcessor(false, address);
}
