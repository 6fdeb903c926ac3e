/*
 * Scans the USB devices reported by the current backend, matches their ids against a short table
 * of known models and keeps the matches as "name=path" lines. The constructor does the scan and
 * writes four text reports; the lookup methods then split those stored lines to turn a model name
 * into a path, without scanning again.
 */
#include "tracerlink/findusb.h"

#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "tracerlink/usbdevice.h"

namespace
{

// Zero padding keeps every id at eight digits, so vendor 0x01d0 gives "01d0" and still lines up
// with the table keys.
QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

QString withslash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

TQVLFindUSB::TQVLFindUSB(const QString &dumpfolder)
{
    // Each entry is four hex digits of vendor, four of product, then "=" and the model name.
    pKnownDevices << QStringLiteral("11d05201=TOPCON FR-5000") << QStringLiteral("11d05202=HOYA GT-5000");
    pKnownGUIDs << QStringLiteral("{b0338170-cecd-4a46-b5de-49b85cbac0c5}")
                << QStringLiteral("{dee824ef-729b-4a0e-9c14-b7117d33a817}");

    QStringList scanlog;
    QStringList alldevices;
    QStringList tracers;
    QStringList classes;
    QList<usbdeviceinfo> devices;
    // A failed scan is only logged; the reports are still written.
    if (!currentusbbackend().devices(devices, errortext))
        scanlog << errortext;
    for (const usbdeviceinfo &d : std::as_const(devices)) {
        const QString id = hex4(d.vendor) + hex4(d.product);
        alldevices << QStringLiteral("Bus %1 Device %2: ID %3:%4")
                          .arg(d.bus, 3, 10, QLatin1Char('0'))
                          .arg(d.address, 3, 10, QLatin1Char('0'))
                          .arg(hex4(d.vendor), hex4(d.product));
        scanlog << QStringLiteral("Key = ") + d.path() + QStringLiteral(" ID ") + id;
        // The id comparison ignores case, as ids are written either way.
        QString name;
        // In this table the left side is the id and the right side the model name, whatever the
        // helper names suggest. With duplicate ids the last entry wins.
        for (const QString &known : std::as_const(pKnownDevices)) {
            if (FoundDeviceName(known).compare(id, Qt::CaseInsensitive) == 0)
                name = FoundDeviceGUID(known);
        }
        // Unknown devices appear only in the device list and the scan log.
        if (name.isEmpty())
            continue;
        const QString path = d.path();
        pFoundDevices << name + QLatin1Char('=') + path;
        // The interface part stays empty, but the line keeps the same name key as the device list.
        pFoundInterfaces << name + QLatin1Char('=');
        if (!pFullDevices.contains(path))
            pFullDevices << path;
        if (!pFullInterfaces.contains(path))
            pFullInterfaces << path;
        scanlog << QStringLiteral("founddevices ") + name + QLatin1Char('=') + path;
        tracers << name + QLatin1Char('=') + path;
        classes << QLatin1Char('[') + name + QLatin1Char(']');
        classes << QStringLiteral("Interface=") + QString::number(d.interfacenumber);
        for (const usbendpointinfo &ep : d.endpoints)
            classes << QStringLiteral("Endpoint=0x%1 %2 %3")
                           .arg(ep.address, 2, 16, QLatin1Char('0'))
                           .arg(ep.isin() ? QStringLiteral("IN") : QStringLiteral("OUT"),
                                ep.bulk ? QStringLiteral("bulk") : QStringLiteral("other"));
    }

    const QString folder = withslash(dumpfolder.isEmpty() ? getlocalfolder() : dumpfolder);
    savelisttofile(alldevices, folder + QStringLiteral("USBdevices.txt"));
    savelisttofile(tracers, folder + QStringLiteral("Services.txt"));
    savelisttofile(classes, folder + QStringLiteral("DeviceClasses.txt"));
    savelisttofile(scanlog, folder + QStringLiteral("EnumerateLog.txt"));
}

QString TQVLFindUSB::FoundDeviceName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

// Splits at the first "=", so "a=b=c" gives "b=c"; a line without one gives an empty string.
QString TQVLFindUSB::FoundDeviceGUID(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

// The first match wins and case matters, so of two devices of the same model only the first is
// reached. A missing name and an empty value both return an empty string.
QString TQVLFindUSB::valueof(const QStringList &list, const QString &name) const
{
    for (const QString &line : list) {
        if (FoundDeviceName(line) == name)
            return FoundDeviceGUID(line);
    }
    return {};
}

// Swaps everything from the first brace on for the interface: "usb#{a}" with "{b}" gives
// "usb#{b}". A path without a brace comes back unchanged.
QString TQVLFindUSB::MashDeviceinterface(const QString &adevice, const QString &ainterface)
{
    const qsizetype brace = adevice.indexOf(QLatin1Char('{'));
    if (brace >= 0 && adevice != ainterface)
        return adevice.left(brace) + ainterface;
    return adevice;
}

QString TQVLFindUSB::FoundDeviceID(const QString &aFoundDevice) const
{
    return MashDeviceinterface(valueof(pFoundDevices, aFoundDevice), valueof(pFoundInterfaces, aFoundDevice));
}

QString TQVLFindUSB::FoundOpenid(const QString &afounddevice) const
{
    const QString path = valueof(pFoundDevices, afounddevice);
    const QString iface = valueof(pFoundInterfaces, afounddevice);
    const QString mashed = MashDeviceinterface(path, iface);
    if (!mashed.isEmpty())
        return mashed;
    // Reached when the path is empty, as for an unknown name, or starts with a brace while iface
    // is empty; either way the result is just iface.
    const qsizetype brace = path.indexOf(QLatin1Char('{'));
    return (brace < 0 ? path : path.left(brace)) + iface;
}
