#pragma once
// The finder of supported USB tracers: every device on the bus whose vendor and product id is a known
// tracer is listed with the path to open. What it saw is written for diagnosis to four files in the
// local data folder: "USBdevices.txt" (every device), "Services.txt" (the tracers found and their paths),
// "DeviceClasses.txt" (the interface and endpoints of each tracer) and "EnumerateLog.txt" (the scan).

#include <QString>
#include <QStringList>

class TQVLFindUSB
{
public:
    // Fills the known devices and scans the bus. dumpfolder receives the diagnostic files (empty: the
    // local data folder).
    explicit TQVLFindUSB(const QString &dumpfolder = QString());

    // The path to open for a known device name (empty when it was not found).
    QString FoundOpenid(const QString &afounddevice) const;
    // adevice up to its first "{" followed by ainterface, when adevice holds "{" and differs from it.
    static QString MashDeviceinterface(const QString &adevice, const QString &ainterface);
    QString FoundDeviceID(const QString &aFoundDevice) const;
    // The name part and the trimmed value part of "name=value".
    static QString FoundDeviceName(const QString &line);
    static QString FoundDeviceGUID(const QString &line);

    QStringList pFullInterfaces;  // every tracer path found, without repeats
    QStringList pFullDevices;     // the same paths
    QStringList pFoundInterfaces; // name "=" interface (none on this system: empty)
    QStringList pKnownDevices;    // vendor and product id (8 hexadecimal digits) "=" name
    QStringList pKnownGUIDs;      // kept for the device lists' headings; not scanned here
    QStringList pFoundDevices;    // name "=" path
    QString errortext;            // why the bus could not be read; empty when it could

private:
    QString valueof(const QStringList &list, const QString &name) const;
};
