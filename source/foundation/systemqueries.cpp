/*
 * Asks the operating system about ports, addresses, interfaces and debuggers, and ties a URL
 * protocol to a program on a freedesktop desktop. Registration writes a desktop entry and then
 * names it as the default handler in mimeapps.list; the existence check reads the same two places
 * through the same name helpers, so both sides must go on sharing them. The local address is kept
 * in a process-wide cache, filled by a look-up that can be replaced. The other queries keep no
 * state here.
 */
#include "foundation/systemqueries.h"

#include "foundation/stringlists.h"
#include "foundation/textroutines.h"
#include "platform/debugger.h"
#include "platform/fileopen.h"
#include "platform/serialports.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Also serves as a marker: getlocalip does not accept this text from the cache as a final answer.
const QString unresolved = QStringLiteral("1.0.0.7");

QString &cachedip()
{
    static QString ip;
    return ip;
}

// An empty function means that getlocalip uses lookuphostaddress.
std::function<QString()> &hostlookup()
{
    static std::function<QString()> lookup;
    return lookup;
}

// The first IPv4 address of the machine's own name; empty when the name does not resolve.
QString lookuphostaddress()
{
    char host[256] = {};
    // The buffer starts zeroed and its last byte is withheld from the call, so a name that is cut
    // short still ends in a zero.
    if (::gethostname(host, sizeof host - 1) != 0)
        return QString();
    addrinfo hints{};
    // Restricting the results to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return QString();
    QString text;
    char buffer[INET_ADDRSTRLEN] = {};
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer))
        text = QString::fromLatin1(buffer);
    ::freeaddrinfo(found);
    return text;
}

// The URL protocol is a desktop entry that handles the "x-scheme-handler/<protocol>" type, made the
// default for that type in the user's mimeapps.list.
QString desktopfilename(const QString &protocol)
{
    // The scheme is lower-cased here and in schemekey, so letter case in the protocol leads to the
    // same file and the same key.
    return QStringLiteral("orbilex-") + protocol.toLower() + QStringLiteral(".desktop");
}

QString applicationsfolder()
{
    return platform::specialFolder(platform::SpecialFolder::AppDataLocal) + QStringLiteral("/applications/");
}

QString mimeappsfile()
{
    return platform::specialFolder(platform::SpecialFolder::AppDataRoaming) +
           QStringLiteral("/mimeapps.list");
}

QString schemekey(const QString &protocol)
{
    return QStringLiteral("x-scheme-handler/") + protocol.toLower();
}

// A file that cannot be opened gives an empty list, as an empty file does. The empty piece that
// split leaves after a final line feed is dropped; otherwise each read and rewrite would add a
// blank line at the end.
QStringList readutf8lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeutf8(const QString &path, const QString &text)
{
    // QSaveFile collects the data in a temporary file, so a failed or short write returns before
    // the commit and leaves the previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && platform::commitSaveFile(file);
}

// The value of key in section of a desktop-style file; empty when absent.
QString mimeappsvalue(const QStringList &lines, const QString &section, const QString &key)
{
    bool inside = false;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            inside = t == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Requiring eq > 0 passes over lines without "=" or without a key. The first match inside
        // the section wins.
        if (inside && eq > 0 && t.left(eq).trimmed() == key)
            return t.mid(eq + 1).trimmed();
    }
    return QString();
}

// Sets key=value in section, replacing the key or adding it (and the section) as needed.
QStringList setmimeappsvalue(QStringList lines, const QString &section, const QString &key,
                             const QString &value)
{
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == header) {
            start = i;
            break;
        }
    }
    if (start < 0) {
        lines.append(header);
        lines.append(key + QLatin1Char('=') + value);
        return lines;
    }
    // end becomes the index of the next section header, or the list size for the last section, so
    // a like-named key in another section is not touched.
    qsizetype end = start + 1;
    while (end < lines.size() && !lines.at(end).trimmed().startsWith(QLatin1Char('[')))
        ++end;
    for (qsizetype i = start + 1; i < end; ++i) {
        const QString t = lines.at(i).trimmed();
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq > 0 && t.left(eq).trimmed() == key) {
            lines[i] = key + QLatin1Char('=') + value;
            return lines;
        }
    }
    // After the section's last entry, before any blank lines that end it.
    qsizetype at = end;
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, at moves
    // from 3 to 2. The bound start + 1 keeps the new entry below its header when the section holds
    // only blank lines.
    while (at > start + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, key + QLatin1Char('=') + value);
    return lines;
}

} // namespace

// Appends to the list without clearing it. The number is what follows the first three characters,
// so COM12 gives 12.
void getserialports(QStringList &list, bool numbersonly)
{
    for (const QString &name : platform::serialPortNames())
        list.append(numbersonly ? name.mid(3) : name);
}

QString gethttpprefix(const QString &folder, bool forceplain)
{
    // The TLS libraries once had to lie beside the program; the HTTP client here always has TLS.
    Q_UNUSED(folder);
    return forceplain ? QStringLiteral("http://") : QStringLiteral("https://");
}

bool urlprotocolexists(const QString &protocol)
{
    if (protocol.trimmed().isEmpty())
        return false;
    const QString desktop = desktopfilename(protocol);
    if (!QFileInfo::exists(applicationsfolder() + desktop))
        return false;
    const QStringList lines = readutf8lines(mimeappsfile());
    const QString handlers =
        mimeappsvalue(lines, QStringLiteral("Default Applications"), schemekey(protocol));
    // The value is a list separated by semicolons, and registration writes one with a trailing
    // semicolon; the comparison is with whole entries, not with part of a name.
    return handlers.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(desktop);
}

bool registerurlprotocol(const QString &protocol, const QString &programpath)
{
    const QString name = protocol.trimmed();
    // The name becomes part of a file name, so a slash would lead into another folder. Both texts
    // go into line-based files, where a line feed would start a line of its own.
    if (name.isEmpty() || programpath.isEmpty() || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\n')) || programpath.contains(QLatin1Char('\n')))
        return false;
    const QString folder = applicationsfolder();
    if (!QDir().mkpath(folder))
        return false;
    // The program gets the whole URL as its one argument. The path is quoted only when it must be:
    // the generic xdg-open takes the first word of Exec as the program, quotes and all.
    QString exec = programpath;
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    const bool quoted = std::any_of(exec.cbegin(), exec.cend(), [](QChar c) { return reserved.contains(c); });
    if (quoted) {
        // The backslash must be doubled first; done later, it would also double the backslashes
        // that the other replacements add.
        exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('"'), QStringLiteral("\\\""))
            .replace(QLatin1Char('`'), QStringLiteral("\\`"))
            .replace(QLatin1Char('$'), QStringLiteral("\\$"));
        exec = QLatin1Char('"') + exec + QLatin1Char('"');
    }
    // In Exec a percent sign starts a field code such as %u, so one that belongs to the path is
    // doubled: /opt/a%b becomes /opt/a%%b.
    exec.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The multi-argument arg() fills the places in one pass, so text such as %1 in the path is not
    // taken for a place. %u has no digit and stays for the launcher to replace with the URL.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=URL:%1\n"
                                         "Exec=%2 %u\n"
                                         "Icon=%3\n"
                                         "NoDisplay=true\n"
                                         "MimeType=%4;\n")
                              .arg(name, exec, QFileInfo(programpath).fileName(), schemekey(name));
    const QString desktop = desktopfilename(name);
    // The entry is written before mimeapps.list refers to it, so a failure here does not leave a
    // new default pointing to a missing file.
    if (!writeutf8(folder + desktop, entry))
        return false;
    const QString mimeapps = mimeappsfile();
    QDir().mkpath(QFileInfo(mimeapps).absolutePath());
    const QStringList lines =
        setmimeappsvalue(readutf8lines(mimeapps), QStringLiteral("Default Applications"), schemekey(name),
                         desktop + QLatin1Char(';'));
    return writeutf8(mimeapps, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QString getlocalip()
{
    // A failed look-up is cached too but tried again on the next call, so the address appears once
    // the name resolves.
    if (!cachedip().isEmpty() && cachedip() != unresolved)
        return cachedip();
    QString address = hostlookup() ? hostlookup()() : lookuphostaddress();
    if (address.isEmpty())
        address = unresolved;
    cachedip() = address;
    return address;
}

void sethostlookup(std::function<QString()> lookup)
{
    // The cache is left alone: when an address is already held, resetlocalip must be called before
    // the new look-up is used.
    hostlookup() = std::move(lookup);
}

void resetlocalip()
{
    cachedip().clear();
}

QString getlocationtype(const QString &site)
{
    if (site.contains(QStringLiteral("\"./cgi-bin"), Qt::CaseInsensitive))
        return site;
    QString result = QStringLiteral("www");
    QStringList parts;
    strtolist(site, parts, QLatin1Char('/'));
    // There is no break, so the last matching part decides. The parts http:, ftp.lab.net and data
    // give ftp, and www2.lab.net gives www2 in the letter case it was written.
    for (const QString &part : parts) {
        const QString label = part.section(QLatin1Char('.'), 0, 0);
        const QString upper = label.toUpper();
        if (upper == QLatin1String("FTP") || upper == QLatin1String("NEW") || upper == QLatin1String("WLC") ||
            samestart(part, QStringLiteral("WWW")))
            result = label;
    }
    return result;
}

bool internetconnected()
{
    // Connected when an interface other than the loopback is up and carries an address.
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool connected = false;
    for (const ifaddrs *a = list; a && !connected; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read below.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        connected = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
    }
    ::freeifaddrs(list);
    return connected;
}

bool indebugger()
{
    return platform::isDebuggerAttached();
}
