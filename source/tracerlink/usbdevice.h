#pragma once
// The USB bus as the tracer link sees it: the devices present and a handle on one of them with its
// bulk endpoints. One implementation over libusb-1.0; tests install a fake (setusbbackend).
//
// A device is named by a path "usb:<bus>:<address>" (the bus and address in decimal); the names of
// tracers found by vendor and product id are such paths.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct usbendpointinfo {
    quint8 address = 0; // bit 7 set: IN (device to host)
    bool bulk = true;
    bool isin() const { return (address & 0x80) != 0; }
};

struct usbdeviceinfo {
    int bus = 0;
    int address = 0;
    quint16 vendor = 0;
    quint16 product = 0;
    int interfacenumber = 0;          // the first interface, the one the tracer speaks on
    QList<usbendpointinfo> endpoints; // of that interface, in descriptor order
    QString path() const;
};

class usbhandle
{
public:
    virtual ~usbhandle() = default;
    // Claims the interface; false with the reason.
    virtual bool claim(int interfacenumber, QString &error) = 0;
    // One bulk transfer on the endpoint (its direction bit says which way). Returns 0 when the transfer
    // went through, else a negative code with error set; transferred says how many bytes moved (also on
    // a time-out).
    virtual int bulk(quint8 endpoint, char *data, int length, int &transferred, unsigned timeoutmsecs,
                     QString &error) = 0;
    // Releases the interface and closes the device.
    virtual void close() = 0;
};

class usbbackend
{
public:
    virtual ~usbbackend() = default;
    // Every device on every bus; false (with the reason) when the bus cannot be read.
    virtual bool devices(QList<usbdeviceinfo> &found, QString &error) = 0;
    // Opens the device of the path; nullptr with the reason when it cannot be opened.
    virtual std::unique_ptr<usbhandle> open(const QString &path, QString &error) = 0;
};

// The backend in use: libusb unless a test installed another.
usbbackend &currentusbbackend();
// Installs a backend (not owned); nullptr goes back to libusb.
void setusbbackend(usbbackend *backend);

// A failure of the USB library as the links say it: the code's name, then its reason in the program's
// language (the library's own text for a code that stands for no system reason).
QString usberrortext(int code, const QString &name, const QString &libraryreason);

// The bus and address of a path; false when it is no "usb:<bus>:<address>" path.
bool parseusbpath(const QString &path, int &bus, int &address);
