#pragma once
// Small questions to the system: serial ports, the web prefix, the URL protocol, the machine's
// address, the internet connection, a debugger.

#include <QString>
#include <QStringList>

#include <functional>

// Adds the serial port names (COM3) or, with the flag, their numbers (3).
void getserialports(QStringList &list, bool numbersonly);

// "https://" unless the flag forces "http://"; TLS is always available to the HTTP client.
QString gethttpprefix(const QString &folder, bool forceplain);

// The URL protocol that lets another program start this one with a URL argument.
bool urlprotocolexists(const QString &protocol);
bool registerurlprotocol(const QString &protocol, const QString &programpath);

// The machine's IPv4 address in dotted form; "1.0.0.7" when its name does not resolve.
QString getlocalip();
// For tests: the host name look-up used by getlocalip, and forgetting the cached address.
void sethostlookup(std::function<QString()> lookup);
void resetlocalip();

// The server word of a laboratory site address ("www", "ftp", "new", "wlc" as written).
QString getlocationtype(const QString &site);

bool internetconnected();
bool indebugger();
