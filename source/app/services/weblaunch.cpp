/*
 * Decides whether the URL protocol has to be registered, asks the user once until reset, and keeps
 * the answer in the program ini. The elevated, already asked and already registered cases are
 * settled in that order before any question, and both the elevated switch and a yes end in
 * registerprotocol. The asked and wanted flags hold their defaults until check has run.
 */
#include "app/services/weblaunch.h"

#include "foundation/systemqueries.h"
#include "foundation/ui/dialogs.h"
#include "platform/inifile.h"

#include <utility>

namespace
{

const QString sConfig = QStringLiteral("Config");
const QString kAsked = QStringLiteral("WebLaunchAsked");

QString protocol()
{
    return QLatin1String(weblaunchprotocol);
}

} // namespace

tweblaunch::tweblaunch(QString tracerini, QString programpath)
    : m_tracerini(std::move(tracerini)), m_programpath(std::move(programpath))
{
}

tweblaunch::toutcome tweblaunch::check(bool elevated, const tweblaunchtexts &texts)
{
    m_asked = platform::IniFile(m_tracerini).readBool(sConfig, kAsked, false);
    m_wanted = false;
    if (elevated)
        return registerprotocol(texts);
    if (m_asked) {
        // Looks the protocol up again instead of reading WebLaunchWanted, so a handler removed
        // since then gives false.
        m_wanted = urlprotocolexists(protocol());
        return toutcome::unchanged;
    }
    if (urlprotocolexists(protocol())) {
        m_wanted = true;
        return toutcome::unchanged;
    }
    // Stored before the question opens, so a program ended while it is showing does not ask again.
    platform::IniFile(m_tracerini).writeBool(sConfig, kAsked, true);
    m_asked = true;
    if (askyesno(texts.question, QLatin1Char('0')) != QLatin1Char('1')) {
        platform::IniFile(m_tracerini).writeBool(sConfig, QStringLiteral("CheckRegistry"), false);
        return toutcome::declined;
    }
    // The protocol is the user's own desktop entry: no second, elevated copy of the program is needed
    // to register it, so "Yes" registers at once.
    return registerprotocol(texts);
}

tweblaunch::toutcome tweblaunch::registerprotocol(const tweblaunchtexts &texts)
{
    // Success also needs the lookup to find the protocol, not just the registration call to report
    // it.
    const bool done = registerurlprotocol(protocol(), m_programpath) && urlprotocolexists(protocol());
    platform::IniFile ini(m_tracerini);
    if (done) {
        m_wanted = true;
        ini.writeBool(sConfig, QStringLiteral("WebLaunchWanted"), true);
    }
    // Written after a failure too, and needed on the elevated path, which skips the earlier write.
    ini.writeBool(sConfig, kAsked, true);
    m_asked = true;
    if (done)
        showmessagebox(texts.registered, false, QString());
    else
        showmessagebox(failedmessage(texts), true, QString());
    return done ? toutcome::registered : toutcome::failed;
}

QString tweblaunch::failedmessage(const tweblaunchtexts &texts)
{
    return texts.failed + QLatin1Char('\n') + texts.question;
}

bool tweblaunch::reset(const QString &tracerini)
{
    return platform::IniFile(tracerini).writeBool(sConfig, kAsked, false);
}
