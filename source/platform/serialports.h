#pragma once
// The serial ports of the machine and the numbering the program's settings use (COM1, COM2, ...).
// A port number may be pointed at any device, a pseudo-terminal included.

#include <QString>
#include <QStringList>

namespace platform
{

// The folders searched (default "/dev" and "/sys/class/tty"); tests use a fake tree.
void setSerialDeviceRoot(const QString &devRoot, const QString &sysRoot = {});

// The device paths found, in this order: ttyS* (only ports with a UART behind them when the system
// says so), ttyUSB*, ttyACM*, each in numeric order, then the links in serial/by-id whose device is
// not listed yet.
QStringList serialDevices();

// Points a port number at a device path; an empty path removes the mapping.
void setPortDevice(int port, const QString &path);
void clearPortDevices();

// The device of a port number: the mapped one, else the n-th device found, else <root>/ttyS<n-1>.
// Empty for a number below 1.
QString portDevice(int port);

// Whether the port number was pointed at a device (setPortDevice).
bool portMapped(int port);

// The stable name of a device: the link in serial/by-id that names it (an adapter keeps it whatever
// number the kernel gives it), else the path itself.
QString deviceIdentity(const QString &path);

// What the system says of the adapter behind a device that has no serial/by-id link: the USB maker and
// model numbers and the serial number (as "vendor:product:serial") read from the tty folder; empty when
// the system says nothing (a built-in port, a pseudo-terminal).
QString adapterIdentity(const QString &path);

// The device to open for a device known by its path and the adapter it was on (adapterIdentity): the
// path while that adapter is there, or nothing is known of it; else, the adapter back under another
// name, the one device whose adapter it is, when its identity carries a serial number (adapters of one
// model without one are not told apart); else the path.
QString adapterDevice(const QString &path, const QString &adapter);

// The stable name of the device a port number names now: a mapped port's device as mapped, else the
// identity of its device. Empty for a number below 1.
QString portIdentity(int port);

// "COM1".."COMn" for the devices found, and the mapped port numbers, in numeric order.
QStringList serialPortNames();

// 3 for "COM3" (any letter case), 0 when the text is no port name.
int portNumber(const QString &portName);

} // namespace platform
