/*
 * Tests the SOAP client for the laboratory services against a local HTTP server, so that real
 * requests cross a socket and both sides can be checked. A test gets a service from a factory,
 * calls an operation on it, and then reads the requests the server recorded as well as the
 * returned text. The helper functions parse the envelopes the client sent and build the answers;
 * unless a test installs its own handler, the server echoes the call. The fixture redirects the
 * local folder to a temporary directory, because the factories look there for the proxy settings
 * file.
 */
#include "labconnect/soapservices.h"

#include "../foundation/httptestserver.h"
#include "common/testsupport.h"
#include "foundation/cipher.h"
#include "foundation/qvlpost.h"
#include "foundation/textroutines.h"
#include "platform/qtprint.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace
{

using httptest::response;

// What the service of the tests read from an envelope.
struct receivedcall {
    // Stays false if the envelope, the body or the operation element is absent, or if the XML
    // breaks while the arguments are read. The other members may be partly filled in that last
    // case, so check this one first.
    bool parsed = false;
    QString operation;
    QString ns;
    QStringList argumentnames;
    QStringList arguments;
};

// Steps down one element at a time: Envelope, Body, then the first child of Body as the operation,
// whose children are the arguments. Envelope and Body must carry the SOAP 1.1 namespace; a plain
// element with the same name is refused.
receivedcall readenvelope(const QByteArray &xml)
{
    receivedcall call;
    QXmlStreamReader reader(xml);
    const QString envns = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Envelope") ||
        reader.namespaceUri() != envns)
        return call;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Body") ||
        reader.namespaceUri() != envns)
        return call;
    if (!reader.readNextStartElement())
        return call;
    call.operation = reader.name().toString();
    call.ns = reader.namespaceUri().toString();
    // readElementText consumes the argument's end tag, so the next step lands on its sibling, and
    // the loop ends at the end tag of the operation. An argument with child elements raises a
    // reader error and leaves the call unparsed.
    while (reader.readNextStartElement()) {
        call.argumentnames << reader.name().toString();
        call.arguments << reader.readElementText();
    }
    call.parsed = !reader.hasError();
    return call;
}

// Wraps the text in the response element of the operation: doGetUser is answered by
// NS1:doGetUserResponse with a return element inside. The text is escaped first, so an answer may
// hold characters such as & and <. The three values go into one arg call, which replaces them in a
// single pass; a %1 inside the text is therefore not expanded.
QByteArray answerenvelope(const QString &operation, const QString &ns, const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    return QStringLiteral("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                          "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
                          "<NS1:%1Response xmlns:NS1=\"%2\"><return xsi:type=\"xsd:string\">%3</return>"
                          "</NS1:%1Response></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(operation, ns, escaped)
        .toUtf8();
}

// Status and reason can be set because a SOAP fault travels in an envelope too, but with HTTP
// status 500.
response soapanswer(const QByteArray &envelope, int status = 200, const QByteArray &reason = "OK")
{
    response r;
    r.status = status;
    r.reason = reason;
    r.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8"))};
    r.body = envelope;
    return r;
}

// The service of the tests answers every call with its operation's name and the text it got.
response echoservice(const httptest::request &req)
{
    // An envelope that can't be read gets a 400, so a malformed request shows up in the test as a
    // failed call instead of an odd echo.
    const receivedcall call = readenvelope(req.body);
    if (!call.parsed)
        return response::text(400, "Bad Request");
    // value(0) yields an empty string for a call without arguments, where an index would be out of
    // range.
    return soapanswer(
        answerenvelope(call.operation, call.ns, call.operation + ":" + call.arguments.value(0)));
}

// Each test gets its own server and empty folder, so neither recorded requests nor a proxy file
// carry over from one test to the next.
class SoapServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // folder or server.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.listening());
        platform::setLocalFolderOverride(m_dir.path() + QLatin1Char('/'));
    }
    // The override lives outside the fixture, so it has to be withdrawn before the temporary
    // directory is deleted with the fixture's members.
    void TearDown() override { platform::setLocalFolderOverride(QString()); }

    // Opening with WriteOnly truncates, so a second call replaces the earlier settings completely.
    // The file is closed on return, and the client can read it at once. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    void writeproxyfile(const QByteArray &ini) const
    {
        QDir().mkpath(QFileInfo(proxysettingsfilename()).absolutePath());
        QFile f(proxysettingsfilename());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }

    QTemporaryDir m_dir;
    httptest::server m_server{echoservice};
};

// Follows one upload through all its layers: the job bytes become Base64, the form fields are
// URL-encoded as one string, and that string is XML text in the envelope. The checks then undo the
// layers one by one until the original bytes reappear.
TEST_F(SoapServices, UploadEnvelopeCarriesOperationNamespaceAndBase64Job)
{
    // A job file in Windows-1252 with CR LF line ends.
    const QByteArray job = "JOB=1001\r\nTRCFMT=1;400;E;R;F\r\nR=2417;2423;2430\r\n_NOTE=caf\xe9 & <co>\r\n";
    // Base64 is plain ASCII, so fromLatin1 loses nothing, even for the byte E9 in the job. URL
    // encoding then protects the CR LF pairs between the fields on the way through XML.
    const QString request =
        urlencodestr(QStringLiteral("User=4711\r\nPassword=pw\r\nJob=1001\r\nTracedata=") +
                         QString::fromLatin1(job.toBase64()) + QStringLiteral("\r\n"),
                     false, false);
    // The answer holds & and <ok>, which travel escaped; the client must hand them back as plain
    // characters.
    m_server.sethandler([](const httptest::request &req) {
        const receivedcall call = readenvelope(req.body);
        return soapanswer(answerenvelope(call.operation, call.ns, "2024/01/15 10:00:00Saved: 1001 & <ok>"));
    });

    auto service = GetIProcessor(false, m_server.url("/cgi-bin/acme/qvlwscgi.exe/soap"));
    EXPECT_EQ(service->doUploadtracefile(request), "2024/01/15 10:00:00Saved: 1001 & <ok>");

    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1);
    const httptest::request &sent = requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path(), "/cgi-bin/acme/qvlwscgi.exe/soap");
    EXPECT_EQ(sent.header("SOAPAction"), "\"urn:ProcessorIntf-IProcessor#doUploadtracefile\"");
    EXPECT_EQ(sent.header("Content-Type"), "text/xml; charset=\"utf-8\"");
    const receivedcall call = readenvelope(sent.body);
    ASSERT_TRUE(call.parsed);
    EXPECT_EQ(call.operation, "doUploadtracefile");
    EXPECT_EQ(call.ns, "urn:ProcessorIntf-IProcessor");
    EXPECT_EQ(call.argumentnames, QStringList{"Value"});
    ASSERT_EQ(call.arguments.size(), 1);
    EXPECT_EQ(call.arguments[0], request);

    // The request ends with CR LF, so splitting gives four fields and an empty fifth piece.
    const QStringList lines = urldecodestr(call.arguments[0]).split("\r\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"User=4711", "Password=pw", "Job=1001"}));
    ASSERT_TRUE(lines[3].startsWith("Tracedata="));
    // "Tracedata=" is 10 characters long, so mid(10) leaves just the Base64 text.
    EXPECT_EQ(QByteArray::fromBase64(lines[3].mid(10).toLatin1()), job);
    EXPECT_EQ(lines[4], "");
}

// Three operation names exist in both services, so the name alone doesn't tell where a call went.
// Path, namespace and SOAPAction are checked for every row.
TEST_F(SoapServices, EachOperationGoesToItsServiceNamespaceAndAction)
{
    auto main = GetIProcessor(false, m_server.url("/soap/IProcessor"));
    auto simple = GetISimple_Processor(false, m_server.url("/soap/ISimple_Processor"));
    using call = QString (*)(IProcessor &, ISimple_Processor &, const QString &);
    const struct {
        const char *operation;
        bool simple;
        // The lambdas capture nothing and so convert to this plain function pointer. Each takes
        // both services and uses the one its row is about.
        call run;
    } cases[] = {
        {"doGetFileData", false,
         [](IProcessor &p, ISimple_Processor &, const QString &v) { return p.doGetFileData(v); }},
        {"doUploadtracefile", false,
         [](IProcessor &p, ISimple_Processor &, const QString &v) { return p.doUploadtracefile(v); }},
        {"doGetUser", false,
         [](IProcessor &p, ISimple_Processor &, const QString &v) { return p.doGetUser(v); }},
        {"doSendEmail", false,
         [](IProcessor &p, ISimple_Processor &, const QString &v) { return p.doSendEmail(v); }},
        {"doGetFileData", true,
         [](IProcessor &, ISimple_Processor &s, const QString &v) { return s.doGetFileData(v); }},
        {"doUploadtracefile", true,
         [](IProcessor &, ISimple_Processor &s, const QString &v) { return s.doUploadtracefile(v); }},
        {"doSendEmail", true,
         [](IProcessor &, ISimple_Processor &s, const QString &v) { return s.doSendEmail(v); }},
        {"dodownloadtracefile", true,
         [](IProcessor &, ISimple_Processor &s, const QString &v) { return s.dodownloadtracefile(v); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + (c.simple ? " simple" : " main"));
        // Without this the requests of earlier rows would still be listed, and requests[0] would
        // belong to the first row.
        m_server.clearrequests();
        // The value stays URL-encoded throughout: the client must neither decode nor re-encode it,
        // and the echo returns it after the operation's name and a colon.
        const QString value =
            urlencodestr("FDZ=150124&Folder=..\\..\\downloads\\Orbilex_Install_Update.exe", false, false);
        EXPECT_EQ(c.run(*main, *simple, value), QString::fromLatin1(c.operation) + ":" + value);
        const auto requests = m_server.requests();
        ASSERT_EQ(requests.size(), 1);
        const QString ns =
            c.simple ? "urn:Simple_ProcessorIntf-ISimple_Processor" : "urn:ProcessorIntf-IProcessor";
        EXPECT_EQ(requests[0].path(), c.simple ? "/soap/ISimple_Processor" : "/soap/IProcessor");
        // The action is namespace, # and operation inside double quotes, for example
        // "urn:ProcessorIntf-IProcessor#doGetUser" with the quotes as part of the header.
        EXPECT_EQ(requests[0].header("SOAPAction"), ("\"" + ns + "#" + c.operation + "\"").toUtf8());
        const receivedcall received = readenvelope(requests[0].body);
        EXPECT_EQ(received.operation, c.operation);
        EXPECT_EQ(received.ns, ns);
        EXPECT_EQ(received.arguments, QStringList{value});
        // Both bindings send UTF-8; only the main service names the encoding in its XML declaration.
        EXPECT_EQ(requests[0].body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), !c.simple);
    }
}

TEST_F(SoapServices, FailuresOfTheCallThrowWithTheReason)
{
    // The inner server picks a port and gives it up at the end of the block, which leaves a port
    // number where a connection should be refused.
    quint16 closedport = 0;
    {
        httptest::server gone;
        closedport = gone.port();
    }
    // For a fault the message must be the faultstring, although the status is 500 as well; without
    // a fault envelope it must be the HTTP status line.
    const struct {
        const char *name;
        response reply;
        QString message; // empty: any message
    } cases[] = {
        {"fault",
         soapanswer("<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                    "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                    "<faultstring>Access denied for 4711</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body>"
                    "</SOAP-ENV:Envelope>",
                    500, "Internal Server Error"),
         "Access denied for 4711"},
        {"not found", response::text(404, "Not Found", "no such script"), "HTTP/1.1 404 Not Found"},
        {"server error without fault", response::text(500, "Internal Server Error", "crash"),
         "HTTP/1.1 500 Internal Server Error"},
        {"not soap", response::text(200, "OK", "<html>hello</html>"), ""},
        {"no server", response(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the row by reference is sound because the only call that uses this handler
        // happens in the same round of the loop.
        m_server.sethandler([&c](const httptest::request &) { return c.reply; });
        const bool noserver = QString(c.name) == "no server";
        auto service =
            GetIProcessor(false, noserver ? QStringLiteral("http://127.0.0.1:%1/soap").arg(closedport)
                                          : m_server.url("/soap"));
        try {
            service->doGetUser("User=4711");
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const esoapexception &e) {
            // Every failure must give some text, also in the rows that leave the wording open.
            EXPECT_FALSE(e.message().isEmpty());
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
}

// No call is made here. The test passes in its own client so that it can read what the factory
// set: an empty address selects the built-in development one, and the wsdl flag decides between a
// direct URL and a description location with service and port names.
TEST_F(SoapServices, FactoriesPointTheClientAtTheAddress)
{
    const struct {
        const char *name;
        bool simple;
        bool wsdl;
        QString address;
        QString url;
        QString wsdllocation;
        QString service;
        QString port;
    } cases[] = {
        {"main, development wsdl", false, true, "", "",
         "http://localhost:8081/qvlwswad.qvlwsdebug/wsdl/IProcessor", "IProcessorservice", "IProcessorPort"},
        {"main, development soap", false, false, "",
         "http://localhost:8081/qvlwswad.qvlwsdebug/soap/IProcessor", "", "", ""},
        {"simple, development wsdl", true, true, "", "",
         "http://localhost:8081/qvlws_simple_debug.WS_Simple_Debug/wsdl/ISimple_Processor",
         "ISimple_Processorservice", "ISimple_ProcessorPort"},
        {"simple, development soap", true, false, "",
         "http://localhost:8081/qvlws_simple_debug.WS_Simple_Debug/soap/ISimple_Processor", "", "", ""},
        {"main, given address", false, false, "https://lab.example/cgi-bin/x/qvlwscgi.exe/soap",
         "https://lab.example/cgi-bin/x/qvlwscgi.exe/soap", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<tsoapclient>();
        if (c.simple)
            GetISimple_Processor(c.wsdl, c.address, client);
        else
            GetIProcessor(c.wsdl, c.address, client);
        EXPECT_EQ(client->URL, c.url);
        EXPECT_EQ(client->WSDLLocation, c.wsdllocation);
        EXPECT_EQ(client->Service, c.service);
        EXPECT_EQ(client->Port, c.port);
        // Must be fatal, since the next checks dereference the node.
        ASSERT_TRUE(client->HTTPWebNode);
        EXPECT_TRUE(client->HTTPWebNode->UseUTF8InHeader);
        // The temporary folder holds no proxy file in this test, so the proxy stays empty.
        EXPECT_TRUE(client->HTTPWebNode->Proxy.isEmpty());
    }
}

// The description lists two services with the same port name, the wrong one first. Reaching the
// echo therefore requires matching the service name as well as the port name.
TEST_F(SoapServices, CallsThroughAServiceDescriptionGoToTheAddressItNames)
{
    const QString soapurl = m_server.url("/soap/IProcessor");
    m_server.sethandler([soapurl](const httptest::request &req) {
        // The description is fetched with GET and the calls arrive as POST, so one handler can
        // serve both.
        if (req.method == "GET")
            return soapanswer(
                QStringLiteral(
                    "<?xml version=\"1.0\"?><definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                    "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\">"
                    "<service name=\"Otherservice\"><port name=\"IProcessorPort\">"
                    "<soap:address location=\"http://wrong.invalid/\"/></port></service>"
                    "<service name=\"IProcessorservice\"><port name=\"IProcessorPort\">"
                    "<soap:address location=\"%1\"/></port></service></definitions>")
                    .arg(soapurl)
                    .toUtf8());
        return echoservice(req);
    });
    auto service = GetIProcessor(true, m_server.url("/wsdl/IProcessor"));
    EXPECT_EQ(service->doGetUser("a"), "doGetUser:a");
    EXPECT_EQ(service->doGetUser("b"), "doGetUser:b");
    const auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3); // the description once, then the calls
    EXPECT_EQ(requests[0].path(), "/wsdl/IProcessor");
    EXPECT_EQ(requests[1].path(), "/soap/IProcessor");
    EXPECT_EQ(requests[2].path(), "/soap/IProcessor");
}

TEST_F(SoapServices, ProxyNodeComesFromTheProxyFileUnlessTheCallerGivesOne)
{
    // No file has been written yet, which must count as no proxy rather than an error.
    EXPECT_EQ(ReadProxyConfig(proxysettingsfilename()), nullptr);
    // A host of blanks counts as no host, even when a port is given.
    writeproxyfile("[PROXY]\r\nHOST=  \r\nPORT=8080\r\n");
    EXPECT_EQ(ReadProxyConfig(proxysettingsfilename()), nullptr);
    // The host is trimmed, and a missing PORT falls back to 3128.
    writeproxyfile("[PROXY]\r\nHOST= proxy.lan \r\n");
    auto node = ReadProxyConfig(proxysettingsfilename());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Proxy, "proxy.lan:3128");

    // The test server stands in for the proxy and answers the call itself.
    writeproxyfile(QStringLiteral("[PROXY]\r\nHOST=127.0.0.1\r\nPORT=%1\r\nUSER= bob \r\nPASS=%2\r\n")
                       .arg(m_server.port())
                       .arg(encrypttohex("s3cret"))
                       .toLatin1());
    auto client = std::make_shared<tsoapclient>();
    // The .invalid domain is reserved and never resolves, so the call can succeed only by way of
    // the proxy. The password is stored encrypted in the file and must be plain in the node.
    auto service = GetIProcessor(false, "http://lab.invalid/cgi-bin/acme/qvlwscgi.exe/soap", client);
    EXPECT_EQ(client->HTTPWebNode->Proxy, QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    EXPECT_EQ(client->HTTPWebNode->UserName, "bob");
    EXPECT_EQ(client->HTTPWebNode->Password, "s3cret");
    EXPECT_EQ(service->doSendEmail("x"), "doSendEmail:x");
    auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1);
    // A proxy is sent the full URL as request target; the direct call further down sends just the
    // path.
    EXPECT_EQ(requests[0].target, "http://lab.invalid/cgi-bin/acme/qvlwscgi.exe/soap");
    EXPECT_EQ(requests[0].header("Proxy-Authorization"), "Basic " + QByteArray("bob:s3cret").toBase64());

    // A node of the caller's is used as it is: a direct connection here, the file not read.
    auto own = std::make_shared<TExtraSoapConfig>();
    // The file still names the proxy at this point, so an empty Proxy afterwards shows that the
    // caller's node was left alone.
    auto direct = std::make_shared<tsoapclient>();
    auto service2 = GetIProcessor(false, m_server.url("/soap"), direct, own);
    EXPECT_EQ(direct->HTTPWebNode, own);
    EXPECT_TRUE(own->Proxy.isEmpty());
    EXPECT_TRUE(own->UseUTF8InHeader);
    m_server.clearrequests();
    EXPECT_EQ(service2->doGetFileData("y"), "doGetFileData:y");
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests()[0].target, "/soap");
}

// The match ignores case and looks at the host as well as the path, as the first two rows show. An
// empty address selects the main service.
TEST_F(SoapServices, AnAddressNamingSimpleSelectsTheSimpleService)
{
    const struct {
        QString address;
        bool simple;
    } cases[] = {
        {"https://www.lab.example/cgi-bin/qvlws_simple/qvlwscgi.exe/soap", true},
        {"https://SIMPLE.lab.example/soap", true},
        {"https://www.lab.example/cgi-bin/qvlinstaller/qvlwscgi.exe/soap", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(issimpleprocessoraddress(c.address), c.simple);
        const auto service = getprocessorforaddress(c.address);
        // Both casts are checked, so the object must be of the wanted interface and not of the
        // other.
        EXPECT_EQ(dynamic_cast<ISimple_Processor *>(service.get()) != nullptr, c.simple);
        EXPECT_EQ(dynamic_cast<IProcessor *>(service.get()) != nullptr, !c.simple);
    }
}

} // namespace
