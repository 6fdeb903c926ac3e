#pragma once
// A USB bus of fake devices behind the backend interface: each device answers what the host writes
// through a function (a simulated tracer), and its answers come back one chunk per bulk read. A chunk
// with a pause first costs one empty read (a time-out), as a tracer's pause does.

#include "tracerlink/usbdevice.h"

#include <functional>

// One answer of a device and the pause before it.
struct usbchunk {
    QByteArray bytes;
    int delaymsecs = 0;
};

struct fakeusbdevice {
    explicit fakeusbdevice(const usbdeviceinfo &i) : info(i) {}
    usbdeviceinfo info;
    std::function<QList<usbchunk>(const QByteArray &)> answer; // what the device sends back
    QList<usbchunk> pending;                                   // waiting to be read
    QByteArray written;                                        // every byte the host wrote
    QList<int> transfers;                                      // sizes of the host's OUT transfers
    qint64 acceptbytes = -1; // after this many bytes written, writes fail (-1: never)
    bool openfails = false;
    QString readfails; // a read fails with this reason (else it times out when nothing waits)
    bool claimfails = false;
    int opens = 0;
    bool claimed = false;
};

class fakeusbhandle : public usbhandle
{
public:
    explicit fakeusbhandle(fakeusbdevice &d) : device(d) {}
    ~fakeusbhandle() override { close(); }
    bool claim(int, QString &error) override
    {
        if (device.claimfails || device.claimed) {
            error = QStringLiteral("LIBUSB_ERROR_BUSY: resource busy");
            return false;
        }
        device.claimed = true;
        holds = true;
        return true;
    }
    int bulk(quint8 endpoint, char *data, int length, int &transferred, unsigned, QString &error) override
    {
        transferred = 0;
        if ((endpoint & 0x80) != 0) {
            if (!device.readfails.isEmpty()) {
                error = device.readfails;
                return -4;
            }
            if (device.pending.isEmpty() || device.pending.first().delaymsecs > 0) {
                if (!device.pending.isEmpty())
                    device.pending.first().delaymsecs = 0;
                error = QStringLiteral("LIBUSB_ERROR_TIMEOUT: timed out");
                return -7;
            }
            QByteArray &front = device.pending.first().bytes;
            transferred = int(qMin<qsizetype>(length, front.size()));
            std::copy(front.constData(), front.constData() + transferred, data);
            front.remove(0, transferred);
            if (front.isEmpty())
                device.pending.removeFirst();
            return 0;
        }
        device.transfers << length;
        qsizetype room = length;
        if (device.acceptbytes >= 0)
            room = qMax<qint64>(0, qMin<qint64>(length, device.acceptbytes - device.written.size()));
        const QByteArray bytes(data, room);
        device.written += bytes;
        transferred = int(room);
        if (device.answer && !bytes.isEmpty())
            device.pending << device.answer(bytes);
        if (room < length) {
            error = QStringLiteral("LIBUSB_ERROR_PIPE: pipe error");
            return -9;
        }
        return 0;
    }
    void close() override
    {
        if (holds)
            device.claimed = false;
        holds = false;
    }

private:
    fakeusbdevice &device;
    bool holds = false;
};

class fakeusbbackend : public usbbackend
{
public:
    fakeusbbackend() { setusbbackend(this); }
    ~fakeusbbackend() override { setusbbackend(nullptr); }
    fakeusbbackend(const fakeusbbackend &) = delete;
    fakeusbbackend &operator=(const fakeusbbackend &) = delete;

    bool devices(QList<usbdeviceinfo> &found, QString &error) override
    {
        found.clear();
        if (!buserror.isEmpty()) {
            error = buserror;
            return false;
        }
        for (const fakeusbdevice *d : std::as_const(bus))
            found << d->info;
        return true;
    }
    std::unique_ptr<usbhandle> open(const QString &path, QString &error) override
    {
        for (fakeusbdevice *d : std::as_const(bus)) {
            if (d->info.path() != path)
                continue;
            ++d->opens;
            if (d->openfails) {
                error = QStringLiteral("LIBUSB_ERROR_ACCESS: access denied");
                return nullptr;
            }
            return std::make_unique<fakeusbhandle>(*d);
        }
        error = QStringLiteral("No USB device at ") + path;
        return nullptr;
    }

    QList<fakeusbdevice *> bus;
    QString buserror;
};

// A tracer's device: bulk OUT 0x02 and IN 0x81, in that order unless swapped.
inline usbdeviceinfo fakeinfo(int bus, int address, quint16 vendor, quint16 product, bool swapped = false)
{
    usbdeviceinfo info;
    info.bus = bus;
    info.address = address;
    info.vendor = vendor;
    info.product = product;
    info.endpoints = swapped ? QList<usbendpointinfo>{{0x81, true}, {0x02, true}}
                             : QList<usbendpointinfo>{{0x02, true}, {0x81, true}};
    return info;
}
