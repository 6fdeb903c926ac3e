// libusb, opened when the program first looks for a USB tracer rather than when it starts: the library
// and the device manager library it brings cost a start with a serial or network tracer nothing. A
// library that cannot be opened reads as one that finds no devices and fails every call.

#include "platform/ondemandlibrary.h"

#include <libusb.h>

namespace
{
// The name carries the ABI version (".so.0"), the file a runtime package of libusb installs; the
// bare "libusb-1.0.so" link normally comes only with the development package. The functions below
// must keep the signatures of that ABI, as declared in libusb.h.
constexpr const char *usblibrary = "libusb-1.0.so.0";
} // namespace

ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_init, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_context * *context), (context))
ORBILEX_ONDEMAND_FORWARD(usblibrary, const char *, libusb_error_name, "LIBUSB_ERROR_NOT_SUPPORTED",
                         (int code), (code))
ORBILEX_ONDEMAND_FORWARD(usblibrary, const char *, libusb_strerror, "libusb could not be loaded", (int code),
                         (code))
ORBILEX_ONDEMAND_FORWARD(usblibrary, ssize_t, libusb_get_device_list, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_context * context, libusb_device ***list), (context, list))
ORBILEX_ONDEMAND_FORWARD_VOID(usblibrary, libusb_free_device_list, (libusb_device * *list, int unref),
                              (list, unref))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_get_device_descriptor, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device * device, struct libusb_device_descriptor *descriptor),
                         (device, descriptor))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_get_active_config_descriptor, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device * device, struct libusb_config_descriptor **config), (device, config))
ORBILEX_ONDEMAND_FORWARD_VOID(usblibrary, libusb_free_config_descriptor,
                              (struct libusb_config_descriptor * config), (config))
ORBILEX_ONDEMAND_FORWARD(usblibrary, uint8_t, libusb_get_bus_number, 0, (libusb_device * device), (device))
ORBILEX_ONDEMAND_FORWARD(usblibrary, uint8_t, libusb_get_device_address, 0, (libusb_device * device),
                         (device))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_open, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device * device, libusb_device_handle **handle), (device, handle))
ORBILEX_ONDEMAND_FORWARD_VOID(usblibrary, libusb_close, (libusb_device_handle * handle), (handle))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_set_auto_detach_kernel_driver, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device_handle * handle, int enable), (handle, enable))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_claim_interface, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device_handle * handle, int interfacenumber), (handle, interfacenumber))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_release_interface, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device_handle * handle, int interfacenumber), (handle, interfacenumber))
ORBILEX_ONDEMAND_FORWARD(usblibrary, int, libusb_bulk_transfer, LIBUSB_ERROR_NOT_SUPPORTED,
                         (libusb_device_handle * handle, unsigned char endpoint, unsigned char *data,
                          int length, int *transferred, unsigned int timeout),
                         (handle, endpoint, data, length, transferred, timeout))
