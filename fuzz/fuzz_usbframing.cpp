// Feeds bytes to a tracer session over the USB transport (TQVLDualUSB) as a tracer's bulk IN endpoint
// delivers them: the transport's reads and its switching between the read and the write side, then the
// session's framing (VCA messages) or the Hoya exchange. The first byte gives the size of each bulk
// transfer (1 to 128, or whole reads of up to the read buffer above that), bit 7 the Hoya protocol
// instead of VCA; a transfer of size 0 (a zero byte in the second place) stands for a time-out.

#include "fuzzcheck.h"

#include "platform/clock.h"
#include "tracerlink/hoyaobj.h"
#include "tracerlink/usbdevice.h"
#include "tracerlink/usbtransport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{

// One tracer on the bus: bulk OUT 0x02 takes everything, bulk IN 0x81 hands out the queued transfers.
struct fuzzdevice {
    QList<QByteArray> transfers; // an empty one is a time-out
};

class fuzzhandle : public usbhandle
{
public:
    explicit fuzzhandle(fuzzdevice &d) : device(d) {}
    bool claim(int, QString &) override { return true; }
    int bulk(quint8 endpoint, char *data, int length, int &transferred, unsigned, QString &error) override
    {
        transferred = 0;
        if ((endpoint & 0x80) == 0) {
            transferred = length;
            return 0;
        }
        if (device.transfers.isEmpty() || device.transfers.first().isEmpty()) {
            if (!device.transfers.isEmpty())
                device.transfers.removeFirst();
            error = QStringLiteral("LIBUSB_ERROR_TIMEOUT: timed out");
            return -7;
        }
        QByteArray &front = device.transfers.first();
        transferred = int(std::min<qsizetype>(length, front.size()));
        std::copy(front.constData(), front.constData() + transferred, data);
        front.remove(0, transferred);
        if (front.isEmpty())
            device.transfers.removeFirst();
        return 0;
    }
    void close() override {}

private:
    fuzzdevice &device;
};

class fuzzbackend : public usbbackend
{
public:
    bool devices(QList<usbdeviceinfo> &found, QString &) override
    {
        usbdeviceinfo info;
        info.bus = 1;
        info.address = 2;
        info.vendor = 0x11d0;
        info.product = 0x5201;
        info.endpoints = {{0x02, true}, {0x81, true}};
        found = {info};
        return true;
    }
    std::unique_ptr<usbhandle> open(const QString &, QString &) override
    {
        return std::make_unique<fuzzhandle>(device);
    }
    fuzzdevice device;
};

platform::FakeClock &fuzzclock()
{
    static platform::FakeClock clock;
    return clock;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0];
    const bool hoya = (mode & 0x80) != 0;
    const qsizetype piece = (mode & 0x7f) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    fuzzbackend backend;
    setusbbackend(&backend);
    // The transport's own log, appended when it closes, is dropped after each run.
    static const QString logfile = QDir::temp().filePath(QStringLiteral("fuzz_usbframing.log"));
    platform::ClockOverride useclock(fuzzclock());
    {
        tvcaobj session(&fuzzclock());
        session.portsettings.vcaport = 1;
        session.USBMode = true;
        if (hoya)
            session.SetHoya(true);
        auto *usb = new TQVLDualUSB;
        usb->logfilename = logfile;
        session.vcaUSB.reset(usb);
        usb->Open(QStringLiteral("usb:1:2"));
        usb->setforread();
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            QByteArray transfer = bytes.mid(at, piece);
            // A zero byte at the front of a transfer also stands for a pause before it.
            if (transfer.startsWith('\0'))
                backend.device.transfers << QByteArray();
            backend.device.transfers << transfer;
        }

        for (int poll = 0; poll < 4 * int(bytes.size()) + 8 &&
                           (!backend.device.transfers.isEmpty() || session.inputpending());
             ++poll) {
            session.process();
            fuzzclock().advance(100);
            check(session.inputbuf.size() <= tvcaobj::maxmessagebytes + tvcaobj::maxreadperpoll);
            check(session.inpstr.size() <= tvcaobj::maxlinebytes);
            if (hoya && session.Hoya) {
                check(session.Hoya->HoyaDatastr.size() <= tHoyaObj::recordsize);
            }
            if (session.tracefound) {
                for (const QString &record : std::as_const(session.dataobj->jobdatalist)) {
                    check(!record.isEmpty());
                    check(hoya || (!record.contains(QChar(vcafs)) && !record.contains(QChar(vcags))));
                }
                session.tracefound = false;
            }
            session.loggingtext.clear();
            session.lostlog.clear();
            check(usb->loglist.chars() <= tusblinklog::maxchars);
            usb->loglist.take();
        }
    }
    setusbbackend(nullptr);
    QFile::remove(logfile);
    return 0;
}
