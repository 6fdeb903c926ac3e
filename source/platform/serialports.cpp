/*
 * Gives Linux serial devices the COM numbers the program works with, and finds names that survive
 * replugging. serialDevices() lists the ports in a fixed order; portDevice() takes the number as a
 * place in that list unless a mapping set by setPortDevice() overrides it. The identity functions
 * go the other way, from a path to its by-id link or to the USB adapter's numbers. The folders and
 * mappings are shared state behind a mutex that is not recursive, so it is released before another
 * function here that takes it is called.
 */
#include "platform/serialports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace platform
{

namespace
{

// mapped goes from port number to device path. The two roots can be pointed at other folders by
// setSerialDeviceRoot().
struct SerialState {
    std::mutex mutex;
    QString devRoot = QStringLiteral("/dev");
    QString sysRoot = QStringLiteral("/sys/class/tty");
    QMap<int, QString> mapped;
};

SerialState &state()
{
    static SerialState s;
    return s;
}

// The kernel names one family of ports, in numeric order.
QStringList family(const QString &devRoot, const QString &prefix)
{
    // The file filter below also lets names such as "ttySAC0" through; the pattern asks for digits
    // only after the prefix. The prefix goes in unescaped, so it must hold no special characters
    // of regular expressions.
    const QRegularExpression pattern(QStringLiteral("^%1(\\d+)$").arg(prefix));
    // The number comes first in the pair so that sorting is numeric: ttyS2 before ttyS10.
    QList<std::pair<long, QString>> found;
    // QDir::System is needed because device nodes are not regular files.
    const QStringList names = QDir(devRoot).entryList({prefix + QLatin1Char('*')},
                                                      QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch()) {
            found.append({m.captured(1).toLong(), name});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &entry : found) {
        out.append(entry.second);
    }
    return out;
}

// The kernel lists every possible 8250 port; those without a UART report type 0.
bool uartPresent(const QString &sysRoot, const QString &name)
{
    // Whatever cannot be checked counts as present: no sysfs folder, or a port without a readable
    // type file.
    if (sysRoot.isEmpty()) {
        return true;
    }
    QFile type(sysRoot + QLatin1Char('/') + name + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly)) {
        return true;
    }
    return type.readAll().trimmed() != "0";
}

} // namespace

void setSerialDeviceRoot(const QString &devRoot, const QString &sysRoot)
{
    SerialState &s = state();
    std::lock_guard lock(s.mutex);
    // Paths are built as root + "/" + name and compared by prefix, so one closing slash is
    // dropped: "/tmp/dev/" becomes "/tmp/dev", while "/" stays. An empty sysRoot turns the sysfs
    // lookups off.
    s.devRoot = devRoot.endsWith(QLatin1Char('/')) && devRoot.size() > 1 ? devRoot.chopped(1) : devRoot;
    s.sysRoot = sysRoot;
}

QStringList serialDevices()
{
    QString devRoot;
    QString sysRoot;
    {
        SerialState &s = state();
        std::lock_guard lock(s.mutex);
        devRoot = s.devRoot;
        sysRoot = s.sysRoot;
    }
    // canonical holds the real path behind each entry of devices, so that a by-id link to a port
    // already listed is not added again. The order of devices decides the COM numbers: ttyS,
    // ttyUSB, ttyACM, then the remaining links by name.
    QStringList devices;
    QStringList canonical;
    for (const QString &prefix :
         {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")}) {
        for (const QString &name : family(devRoot, prefix)) {
            if (prefix == QLatin1String("ttyS") && !uartPresent(sysRoot, name)) {
                continue;
            }
            const QString path = devRoot + QLatin1Char('/') + name;
            devices.append(path);
            canonical.append(QFileInfo(path).canonicalFilePath());
        }
    }
    const QString byId = devRoot + QStringLiteral("/serial/by-id");
    const QStringList links =
        QDir(byId).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &link : links) {
        const QString path = byId + QLatin1Char('/') + link;
        const QString target = QFileInfo(path).canonicalFilePath();
        // A link whose target is gone has an empty canonical path and is skipped. Of two links to
        // one device the first by name stays.
        if (!target.isEmpty() && !canonical.contains(target)) {
            devices.append(path);
            canonical.append(target);
        }
    }
    return devices;
}

// An empty path removes the mapping. The number is not checked here; portDevice() and
// serialPortNames() pass over those below 1.
void setPortDevice(int port, const QString &path)
{
    SerialState &s = state();
    std::lock_guard lock(s.mutex);
    if (path.isEmpty()) {
        s.mapped.remove(port);
    } else {
        s.mapped.insert(port, path);
    }
}

void clearPortDevices()
{
    SerialState &s = state();
    std::lock_guard lock(s.mutex);
    s.mapped.clear();
}

// A mapping wins and is returned without a look at the device. Otherwise, with ttyS0 and ttyUSB0
// present, port 2 gives /dev/ttyUSB0, and port 5, past the end of the list, gives /dev/ttyS4.
QString portDevice(int port)
{
    if (port < 1) {
        return {};
    }
    QString devRoot;
    {
        SerialState &s = state();
        std::lock_guard lock(s.mutex);
        const auto it = s.mapped.constFind(port);
        if (it != s.mapped.constEnd()) {
            return *it;
        }
        devRoot = s.devRoot;
    }
    const QStringList devices = serialDevices();
    if (port <= devices.size()) {
        return devices.at(port - 1);
    }
    return devRoot + QStringLiteral("/ttyS") + QString::number(port - 1);
}

bool portMapped(int port)
{
    SerialState &s = state();
    std::lock_guard lock(s.mutex);
    return s.mapped.contains(port);
}

// Looks for the by-id link that leads to the same device, since that name stays when the kernel
// numbers the ports anew. Without such a link the path comes back as it was.
QString deviceIdentity(const QString &path)
{
    if (path.isEmpty()) {
        return {};
    }
    QString devRoot;
    {
        SerialState &s = state();
        std::lock_guard lock(s.mutex);
        devRoot = s.devRoot;
    }
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString byId = devRoot + QStringLiteral("/serial/by-id");
    // Nothing to look up: the device is not there now, or the path is a by-id name already.
    if (target.isEmpty() || path.startsWith(byId + QLatin1Char('/'))) {
        return path;
    }
    const QStringList links =
        QDir(byId).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &link : links) {
        const QString linkPath = byId + QLatin1Char('/') + link;
        if (QFileInfo(linkPath).canonicalFilePath() == target) {
            return linkPath;
        }
    }
    return path;
}

// The result is "vendor:product:serial", such as "1a2b:3c4d:XY9"; an adapter without a serial
// number gives "1a2b:3c4d:". It is empty when no USB device is found above the port.
QString adapterIdentity(const QString &path)
{
    QString sysRoot;
    {
        SerialState &s = state();
        std::lock_guard lock(s.mutex);
        sysRoot = s.sysRoot;
    }
    if (sysRoot.isEmpty() || path.isEmpty()) {
        return {};
    }
    // The kernel's name of the device: the path's own, or the one its link names.
    QString name = QFileInfo(path).fileName();
    // The name of a by-id link is unknown to sysfs, so the link is followed to the kernel's name.
    if (!QFileInfo::exists(sysRoot + QLatin1Char('/') + name)) {
        name = QFileInfo(QFileInfo(path).canonicalFilePath()).fileName();
    }
    // The USB device holding the tty's interface carries the numbers, a few folders up.
    QString folder =
        QFileInfo(sysRoot + QLatin1Char('/') + name + QStringLiteral("/device")).canonicalFilePath();
    // Looks at the device's own folder and up to three above it; an empty path, from a port
    // without a device entry, ends the search at once.
    for (int up = 0; up < 4 && !folder.isEmpty() && folder != QStringLiteral("/"); ++up) {
        QFile vendor(folder + QStringLiteral("/idVendor"));
        if (vendor.open(QIODevice::ReadOnly)) {
            auto read = [&folder](const char *file) {
                QFile f(folder + QLatin1Char('/') + QLatin1String(file));
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
            };
            return QString::fromUtf8(vendor.readAll()).trimmed() + QLatin1Char(':') + read("idProduct") +
                   QLatin1Char(':') + read("serial");
        }
        folder = QFileInfo(folder).path();
    }
    return {};
}

// Finds the path where a known adapter is plugged in now. The given path is kept when it still
// leads to that adapter, or when the identity has no serial number, as then adapters of one model
// cannot be told apart.
QString adapterDevice(const QString &path, const QString &adapter)
{
    if (adapter.isEmpty() || adapterIdentity(path) == adapter ||
        adapter.section(QLatin1Char(':'), 2).isEmpty()) {
        return path;
    }
    QString found;
    // The ports of one multi-port adapter share an identity too, so they also count as alike and
    // leave the path unchanged.
    for (const QString &device : serialDevices()) {
        if (adapterIdentity(device) != adapter) {
            continue;
        }
        // Two adapters alike: neither is taken for the tracer's.
        if (!found.isEmpty()) {
            return path;
        }
        found = device;
    }
    return found.isEmpty() ? path : found;
}

// A mapped port is identified by its path exactly as it was set; only ports numbered by the list
// are turned into by-id names.
QString portIdentity(int port)
{
    if (port < 1) {
        return {};
    }
    if (portMapped(port)) {
        return portDevice(port);
    }
    return deviceIdentity(portDevice(port));
}

QStringList serialPortNames()
{
    QList<int> numbers;
    for (int i = 1; i <= serialDevices().size(); ++i) {
        numbers.append(i);
    }
    {
        // Locked only now, because serialDevices() above takes the same mutex. With two devices
        // and a mapping for 7 the result is COM1, COM2, COM7; a mapping for 2 adds nothing.
        SerialState &s = state();
        std::lock_guard lock(s.mutex);
        for (auto it = s.mapped.constBegin(); it != s.mapped.constEnd(); ++it) {
            if (it.key() > 0 && !numbers.contains(it.key())) {
                numbers.append(it.key());
            }
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList names;
    for (const int n : numbers) {
        names.append(QStringLiteral("COM") + QString::number(n));
    }
    return names;
}

// Takes "COM3", "com3" and the Windows device form "\\.\COM12", blanks around them ignored.
// Anything else gives 0, which is no valid port. The limit of four digits keeps the number within
// an int: "COM12345" gives 0.
int portNumber(const QString &portName)
{
    static const QRegularExpression pattern(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM(\\d{1,4})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(portName.trimmed());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace platform
