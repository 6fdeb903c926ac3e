// Feeds datagrams to the discovery listener as any host on the network could send them: the input is
// cut into datagrams at each byte 0xFF. Whatever arrives, the device list stays bounded and holds only
// connectable entries, one per tracer name, with names free of control characters.

#include "fuzzcheck.h"

#include "tracerlink/networktransport.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TQVLNetDetect detect(-1);
    for (const QByteArray &datagram : bytes.split('\xff'))
        detect.UDPRead(datagram);
    check(detect.Count() == detect.Devices().size());
    check(detect.Count() <= TQVLNetDetect::maxdevices);
    check(detect.Names().size() == detect.Devices().size());
    for (const TQVLNetDevice &device : detect.Devices()) {
        check(device.Port >= 1 && device.Port <= 65535);
        check(device.Name.size() <= TQVLNetDetect::maxname);
        check(!device.Name.contains(QLatin1Char('"')));
        for (const QChar c : device.Name)
            check(c.unicode() >= 32 && c.unicode() != 127);
        check(device.Host == device.Host.trimmed() && !QHostAddress(device.Host).isNull());
        // One entry per tracer, known by its name whatever its letter case; two tracers behind one
        // address are two entries.
        for (const TQVLNetDevice &other : detect.Devices())
            check(&other == &device || other.Name.compare(device.Name, Qt::CaseInsensitive) != 0);
    }
    return 0;
}
