/*
 * Reaches the USB bus through libusb: it lists devices with the endpoints of their first
 * interface, opens one named by a "usb:bus:address" path, and runs bulk transfers on it. A caller
 * takes the backend from currentusbbackend, gets a handle from open, claims an interface on it,
 * transfers, and closes it. Listing and opening share one lazily made libusb context, and a
 * context that failed to start makes both fail with its reason. Library codes become texts through
 * usberrortext, whose leading code name other code can test for.
 */
#include "tracerlink/usbdevice.h"

#include "platform/fileopen.h"

#include <QStringList>

#include <libusb.h>

#include <cerrno>

namespace
{

QString usberror(int code)
{
    return usberrortext(code, QString::fromLatin1(libusb_error_name(code)),
                        QString::fromLocal8Bit(libusb_strerror(static_cast<libusb_error>(code))));
}

// One context for the program's life, made on first use.
libusb_context *usbcontext(QString &error)
{
    // Both statics are set on the first call, so a failed libusb_init is remembered and reported
    // again on later calls rather than retried.
    static libusb_context *context = nullptr;
    static int result = libusb_init(&context);
    if (result != 0) {
        error = platform::translatedText(QStringLiteral("USB not available: %1")).arg(usberror(result));
        return nullptr;
    }
    return context;
}

// Owns one open libusb device. A null handle means closed, and claimed is -1 while no interface is
// held.
class libusbhandle : public usbhandle
{
public:
    explicit libusbhandle(libusb_device_handle *h) : handle(h) {}
    ~libusbhandle() override { close(); }

    // Needs a handle that has not been closed. The number is recorded only after success, so that
    // close releases nothing that was never claimed.
    bool claim(int interfacenumber, QString &error) override
    {
        // A kernel driver bound to the interface is set aside while the program holds it.
        libusb_set_auto_detach_kernel_driver(handle, 1);
        const int result = libusb_claim_interface(handle, interfacenumber);
        if (result != 0) {
            error = platform::translatedText(QStringLiteral("Claim interface %1: %2"))
                        .arg(QString::number(interfacenumber), usberror(result));
            return false;
        }
        claimed = interfacenumber;
        return true;
    }

    int bulk(quint8 endpoint, char *data, int length, int &transferred, unsigned timeoutmsecs,
             QString &error) override
    {
        // Zeroed first so that a transfer that fails before it starts reports no bytes. A time-out
        // can still leave a count above 0 here together with a non-zero result.
        transferred = 0;
        const int result = libusb_bulk_transfer(handle, endpoint, reinterpret_cast<unsigned char *>(data),
                                                length, &transferred, timeoutmsecs);
        if (result != 0)
            error = usberror(result);
        return result;
    }

    // May be called repeatedly: the null check makes the destructor's call do nothing after an
    // explicit close. The interface has to be released while the handle is still open, hence the
    // order.
    void close() override
    {
        if (!handle)
            return;
        if (claimed >= 0)
            libusb_release_interface(handle, claimed);
        libusb_close(handle);
        handle = nullptr;
        claimed = -1;
    }

private:
    libusb_device_handle *handle = nullptr;
    int claimed = -1;
};

class libusbbackend : public usbbackend
{
public:
    // Devices whose descriptor cannot be read are skipped. One without a readable active
    // configuration is still listed, with interface 0 and no endpoints.
    bool devices(QList<usbdeviceinfo> &found, QString &error) override
    {
        found.clear();
        libusb_context *context = usbcontext(error);
        if (!context)
            return false;
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        if (count < 0) {
            error = platform::translatedText(QStringLiteral("USB device list: %1"))
                        .arg(usberror(static_cast<int>(count)));
            return false;
        }
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device *device = list[i];
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(device, &descriptor) != 0)
                continue;
            usbdeviceinfo info;
            info.bus = libusb_get_bus_number(device);
            info.address = libusb_get_device_address(device);
            info.vendor = descriptor.idVendor;
            info.product = descriptor.idProduct;
            libusb_config_descriptor *config = nullptr;
            if (libusb_get_active_config_descriptor(device, &config) == 0 && config) {
                // Only the first alternate setting of the first interface is looked at; the counts
                // are checked because a configuration may have none.
                if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
                    const libusb_interface_descriptor &alt = config->interface[0].altsetting[0];
                    info.interfacenumber = alt.bInterfaceNumber;
                    for (int e = 0; e < alt.bNumEndpoints; ++e) {
                        const libusb_endpoint_descriptor &ep = alt.endpoint[e];
                        // The transfer type sits in the low two bits of the attributes, so the
                        // mask drops the others: 0x02 is bulk, 0x03 is interrupt and stored with
                        // bulk false.
                        info.endpoints << usbendpointinfo{ep.bEndpointAddress,
                                                          (ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) ==
                                                              LIBUSB_TRANSFER_TYPE_BULK};
                    }
                }
                // alt and ep point into this descriptor, so it can be freed only after the
                // endpoints have been copied.
                libusb_free_config_descriptor(config);
            }
            found << info;
        }
        // The 1 also drops the list's reference on each device; found holds plain numbers, so
        // nothing in it depends on them.
        libusb_free_device_list(list, 1);
        return true;
    }

    // Walks the current device list for the bus and address of the path, so the device has to be
    // present at the moment of the call.
    std::unique_ptr<usbhandle> open(const QString &path, QString &error) override
    {
        int bus = 0;
        int address = 0;
        if (!parseusbpath(path, bus, address)) {
            error = platform::translatedText(QStringLiteral("Not a USB device path: %1")).arg(path);
            return nullptr;
        }
        libusb_context *context = usbcontext(error);
        if (!context)
            return nullptr;
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(context, &list);
        if (count < 0) {
            error = platform::translatedText(QStringLiteral("USB device list: %1"))
                        .arg(usberror(static_cast<int>(count)));
            return nullptr;
        }
        std::unique_ptr<usbhandle> opened;
        // Set in advance as the answer for a loop that finds no match; a match replaces it with
        // the reason of a failed open, or clears it.
        error = platform::translatedText(QStringLiteral("No USB device at %1")).arg(path);
        for (ssize_t i = 0; i < count; ++i) {
            if (libusb_get_bus_number(list[i]) != bus || libusb_get_device_address(list[i]) != address)
                continue;
            libusb_device_handle *handle = nullptr;
            const int result = libusb_open(list[i], &handle);
            if (result != 0) {
                error = platform::translatedText(QStringLiteral("Open %1: %2")).arg(path, usberror(result));
                break;
            }
            opened = std::make_unique<libusbhandle>(handle);
            error.clear();
            break;
        }
        // The break statements above lead here so that the list is freed on success and failure
        // alike. An opened handle keeps its own reference to the device.
        libusb_free_device_list(list, 1);
        return opened;
    }
};

// Not owned; null selects the libusb backend.
usbbackend *installed = nullptr;

} // namespace

// The inverse of parseusbpath: bus 1 and address 5 give "usb:1:5".
QString usbdeviceinfo::path() const
{
    return QStringLiteral("usb:%1:%2").arg(bus).arg(address);
}

// LIBUSB_ERROR_ACCESS, for example, becomes its name, a colon and the text for EACCES. The name
// must stay in front, because TQVL_Usb::ReadLn recognises a time-out by it. Codes outside the
// switch keep reason 0 and take libraryreason.
QString usberrortext(int code, const QString &name, const QString &libraryreason)
{
    // The library's codes by the system's reasons they stand for, which the program says in its language.
    int reason = 0;
    switch (code) {
    case LIBUSB_ERROR_IO:
        reason = EIO;
        break;
    case LIBUSB_ERROR_INVALID_PARAM:
        reason = EINVAL;
        break;
    case LIBUSB_ERROR_ACCESS:
        reason = EACCES;
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        reason = ENODEV;
        break;
    case LIBUSB_ERROR_NOT_FOUND:
        reason = ENOENT;
        break;
    case LIBUSB_ERROR_BUSY:
        reason = EBUSY;
        break;
    case LIBUSB_ERROR_TIMEOUT:
        reason = ETIMEDOUT;
        break;
    case LIBUSB_ERROR_OVERFLOW:
        reason = EOVERFLOW;
        break;
    case LIBUSB_ERROR_PIPE:
        reason = EPIPE;
        break;
    case LIBUSB_ERROR_INTERRUPTED:
        reason = EINTR;
        break;
    case LIBUSB_ERROR_NO_MEM:
        reason = ENOMEM;
        break;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        reason = ENOSYS;
        break;
    default:
        break;
    }
    return name + QStringLiteral(": ") + (reason != 0 ? platform::errnoText(reason) : libraryreason);
}

// "usb:1:5" gives 1 and 5, while "usb:1" and "usb:-1:5" are refused. Both outputs may be
// overwritten before a refusal, so use them only after true.
bool parseusbpath(const QString &path, int &bus, int &address)
{
    const QStringList parts = path.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts.at(0) != QLatin1String("usb"))
        return false;
    bool okbus = false;
    bool okaddress = false;
    bus = parts.at(1).toInt(&okbus);
    address = parts.at(2).toInt(&okaddress);
    return okbus && okaddress && bus >= 0 && address >= 0;
}

// The choice is made on each call, so a newly installed backend serves the next call, while
// handles already opened stay with the backend that made them.
usbbackend &currentusbbackend()
{
    static libusbbackend system;
    return installed ? *installed : system;
}

// The caller must keep the backend alive until another one, or nullptr, is installed.
void setusbbackend(usbbackend *backend)
{
    installed = backend;
}
