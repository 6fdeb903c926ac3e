#pragma once
// The laboratory product's two SOAP services, IProcessor and ISimple_Processor, with the operations
// this program calls, over the program's HTTP client (TQVLPost). Each operation sends one text and
// answers one text; callers URL-encode the request and URL-decode the answer themselves.
//
// The envelope is SOAP 1.1 in the rpc/encoded style: the operation as an element in the
// service's namespace, each argument as a child element typed xsd:string, the SOAPAction
// "<namespace>#<operation>". A factory does not connect; a call that fails (transport, HTTP status,
// SOAP fault, an answer that is not SOAP) throws esoapexception with the reason. Nothing here logs.

#include "foundation/qvlpost.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <stdexcept>

// A failed call: the transport's or the service's message.
class esoapexception : public std::runtime_error
{
public:
    explicit esoapexception(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The HTTP request node of a SOAP client: the proxy and how the request goes out.
class TExtraSoapConfig
{
public:
    QString Proxy;    // "host:port"; empty for a direct connection
    QString UserName; // for the proxy
    QString Password; // for the proxy; never logged
    bool UseUTF8InHeader = false;
    int ConnectTimeout = 30000;      // milliseconds
    int ReceiveTimeout = 120000;     // milliseconds without data before the call fails; 0 waits for ever
    int Deadline = transferdeadline; // milliseconds a whole call may take; 0 has no limit
};

// What the registration of a service interface fixes.
struct tsoapinterface {
    QString name;
    QString ns;            // the namespace of its operations
    QString encoding;      // of the XML; empty when none is given
    QString soapaction;    // "%operationName%" stands for the operation
    QString servicename;   // in its service description
    QString portname;      // in its service description
    QString debugwsdlpath; // the development addresses on the local machine
    QString debugsoappath;
};
const tsoapinterface &iprocessorinterface();
const tsoapinterface &isimpleprocessorinterface();

// The SOAP client: where calls go (a URL, or a service description naming the service and port
// to use) and the HTTP node they go through.
class tsoapclient
{
public:
    tsoapclient();
    ~tsoapclient();
    tsoapclient(const tsoapclient &) = delete;
    tsoapclient &operator=(const tsoapclient &) = delete;

    QString URL;
    QString WSDLLocation;
    QString Service;
    QString Port;
    // Never null after construction; a factory may replace it by one that carries a proxy.
    std::shared_ptr<TExtraSoapConfig> HTTPWebNode;

    // One call with its named arguments in order; returns the answer's text.
    QString invoke(const tsoapinterface &service, const QString &operation,
                   const QList<QPair<QString, QString>> &arguments);

private:
    QString address();

    QString m_resolved; // the address found in the service description
    struct thttp;
    std::unique_ptr<thttp> m_http;
};

// The request envelope of one call (a control character other than tab, CR, LF in an argument
// throws).
QByteArray soapenvelope(const tsoapinterface &service, const QString &operation,
                        const QList<QPair<QString, QString>> &arguments);
// The text of an answer's response element's first child, or the fault's message (thrown).
// ok is false when the text is not a SOAP envelope with a body.
QString soapanswertext(const QByteArray &xml, bool &ok);
// The address of the named service and port in a service description; empty when none.
QString soapwsdladdress(const QByteArray &xml, const QString &service, const QString &port);

// The operations that both services offer and the program calls.
class tprocessorservice
{
public:
    virtual ~tprocessorservice() = default;
    virtual QString doGetFileData(const QString &Value) = 0;
    virtual QString doUploadtracefile(const QString &Value) = 0;
    virtual QString doSendEmail(const QString &Value) = 0;
};

class IProcessor : public tprocessorservice
{
public:
    virtual QString doGetUser(const QString &Value) = 0;
};

class ISimple_Processor : public tprocessorservice
{
public:
    // Fetches a file from the service's file store.
    virtual QString dodownloadtracefile(const QString &Value) = 0;
};

// A node carrying the proxy of a ProxySettings.ini file, or null when the file does not exist or
// its "HOST" is empty.
std::shared_ptr<TExtraSoapConfig> ReadProxyConfig(const QString &inifilename);

// An empty address means the development service on port 8081 of the local machine. Without a
// client one is made; without a node the proxy of ProxySettings.ini in the local data folder is
// used when that file names one. The node then sends UTF-8 in its header.
std::unique_ptr<IProcessor> GetIProcessor(bool UseWSDL = false, const QString &Addr = QString(),
                                          std::shared_ptr<tsoapclient> HTTPRIO = nullptr,
                                          std::shared_ptr<TExtraSoapConfig> node = nullptr);
std::unique_ptr<ISimple_Processor> GetISimple_Processor(bool UseWSDL = false, const QString &Addr = QString(),
                                                        std::shared_ptr<tsoapclient> HTTPRIO = nullptr,
                                                        std::shared_ptr<TExtraSoapConfig> node = nullptr);

// For callers that have only an address: "Simple" in it (letter case ignored) means the simple
// service, anything else the main one.
bool issimpleprocessoraddress(const QString &address);
std::unique_ptr<tprocessorservice> getprocessorforaddress(const QString &address);
