/*
 * Posts job events to a tracking service, runs a companion process and describes two SOAP
 * services. A message is built from the public fields the caller has filled in;
 * sendexternalmessage loads the settings on first use, posts the JSON and appends the exchange to
 * a log whether or not it succeeded. The launcher keeps Launched as its state between calls, and
 * IsRunning refreshes ExitWord once the process has ended. The SOAP descriptions are constant data
 * for the generic client.
 */
#include "labconnect/smallclients.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/qvlpost.h"
#include "platform/clock.h"
#include "platform/inifile.h"

#include <QDir>

namespace
{

// A JSON string with characters below 32 and above 127 escaped.
QByteArray jsonstring(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 32 || u > 127) {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        } else {
            out += static_cast<char>(u);
        }
    }
    return out + "\"";
}

} // namespace

texternalmessobj::texternalmessobj(const QString &labdatafolder) : m_labdatafolder(labdatafolder)
{
    if (!m_labdatafolder.isEmpty() && !m_labdatafolder.endsWith(QLatin1Char('/')))
        m_labdatafolder += QLatin1Char('/');
}

void texternalmessobj::loadconfig()
{
    if (configloaded)
        return;
    // Set before reading, so the settings are read once per object; a later change to the settings
    // file is not picked up.
    configloaded = true;
    const platform::IniFile ini(m_labdatafolder + QStringLiteral("tracking.data"));
    externalsite = ini.readString(QStringLiteral("Message"), QStringLiteral("Host"), QString()).trimmed();
    tokencode = ini.readString(QStringLiteral("Message"), QStringLiteral("Token"), QString()).trimmed();
    trackingmode = ini.readInteger(QStringLiteral("Tracking"), QStringLiteral("Mode"), 0);
    logfolder = m_labdatafolder + QStringLiteral("logs/");
    // Old message logs are cleared now and then, not on every start.
    if (platform::random(30) == 1)
        purgeoldfiles(logfolder, QStringLiteral("*Messages.log"), 7);
}

QByteArray texternalmessobj::messagejson() const
{
    QByteArray json = "{\"RefernceId\":" + jsonstring(QString::number(Jobnum));
    // Any type other than 1 is written as a tray assignment here; sendexternalmessage lets only 1
    // and 2 through.
    json += Messtype == 1 ? ",\"LockedMessage\":" : ",\"AssignTray\":";
    json += jsonstring(Messagedata);
    json += ",\"UserId\":" + jsonstring(Userid) + "}";
    return json;
}

QString texternalmessobj::logfilename() const
{
    // Needs loadconfig to have set logfolder. The name starts with the two-digit day of the month,
    // so the 5th gives "05ExternalMessaging.log".
    return logfolder + platform::clock().now().toString(QStringLiteral("dd")) +
           QStringLiteral("ExternalMessaging.log");
}

bool texternalmessobj::sendexternalmessage(TQVLPost *Sender)
{
    loadconfig();
    if (externalsite.isEmpty() || trackingmode != 1 || (Messtype != 1 && Messtype != 2))
        return false;
    QStringList log{QStringLiteral("Instru message")};
    const QByteArray json = messagejson();
    // Latin-1 loses nothing because jsonstring leaves only ASCII. Only the body is logged, not the
    // headers, which keeps the token out of the file.
    log << QString::fromLatin1(json);

    tqvlrequest request;
    request.url = externalsite;
    request.body = json;
    request.headers << "Content-Type: application/json";
    if (!tokencode.isEmpty())
        request.headers << "Authorization: Bearer " + tokencode.toUtf8();
    // Declared outside the block so that a client created here lives until the function returns.
    std::unique_ptr<TQVLPost> own;
    if (!Sender) {
        own = std::make_unique<TQVLPost>();
        Sender = own.get();
    }
    const tqvlreply reply = Sender->SendRequest(request);
    bool ok = false;
    if (!reply.transferred) {
        log << reply.error;
    } else {
        log << QStringLiteral("Response:") + QString::number(reply.code);
        ok = reply.code == 200;
        log << (ok ? QString::fromUtf8(reply.body) : reply.statusline);
    }
    QDir().mkpath(logfolder);
    appendlisttofile(log, logfilename());
    return ok;
}

tChaseObj::tChaseObj() = default;
tChaseObj::~tChaseObj() = default;

bool tChaseObj::LaunchChase(const QString &userid)
{
    if (Launched)
        return false;
    ChaseProc = std::make_unique<platform::Process>();
    const QString exe = program.isEmpty() ? getexename() : program;
    // A process that starts but has already ended by the second test counts as not launched, and
    // the result is false.
    Launched = ChaseProc->start(exe, {QStringLiteral("CHASE"), QStringLiteral("USER=") + userid}) &&
               ChaseProc->running();
    return Launched;
}

bool tChaseObj::IsRunning()
{
    if (!ChaseProc || !ChaseProc->started())
        return false;
    const bool running = ChaseProc->running();
    // The exit code is stored unsigned, so -1 reads as 4294967295 in ExitWord.
    if (!running)
        ExitWord = static_cast<quint32>(ChaseProc->exitCode());
    return running;
}

bool tChaseObj::CloseDown()
{
    if (Launched && IsRunning()) {
        // Only the companion this object started, by its own process id.
        ChaseProc->terminate();
        // Asked again after terminate: if the process is still there, Launched stays true and the
        // result is false, so the caller can try again.
        Launched = IsRunning();
    }
    return !Launched;
}

const tsoapinterface &orderupdateinterface()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The values are positional and must follow the member order of tsoapinterface.
    static const tsoapinterface i{QStringLiteral("Order_UpdateObj"),
                                  QStringLiteral("urn:order-update.internal"),
                                  QStringLiteral("UTF-8"),
                                  QString(),
                                  QStringLiteral("Order_UpdateObjservice"),
                                  QStringLiteral("Order_UpdateObjPort"),
                                  QString(),
                                  QString()};
    return i;
}

const tsoapinterface &onlinetracerinterface()
{
    // tsoapclient::invoke replaces %operationName% in the action with the name of the operation
    // called.
    static const tsoapinterface i{QStringLiteral("ShamirOnlineTracerWSPortType"),
                                  QStringLiteral("urn:ShamirOnlineTracerWS"),
                                  QStringLiteral("ISO-8859-1"),
                                  QStringLiteral("urn:onlinetracer#%operationName%"),
                                  QStringLiteral("ShamirOnlineTracerWS"),
                                  QStringLiteral("ShamirOnlineTracerWSPort"),
                                  QString(),
                                  QString()};
    return i;
}
