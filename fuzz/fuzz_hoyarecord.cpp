// Feeds bytes to the Hoya exchange and record decoder: the first byte splits the rest into the reads
// of one exchange (command bytes, header and data), the record taken is decoded into its job records.

#include "fuzzcheck.h"

#include "tracerlink/hoyaobj.h"

#include "platform/clock.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype piece = data[0] + 1;
    platform::FakeClock clock;
    tHoyaObj hoya(&clock);
    hoya.clear();
    bool taken = false;
    hoya.step({}, taken);
    // The exchange up to the data, then the bytes in pieces; a stall ends a record cut short.
    hoya.step(QByteArray(1, 6), taken);
    hoya.step("RT", taken);
    int reports = 0;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        hoya.step(bytes.mid(at, piece), taken);
        reports += taken ? 1 : 0;
        if (taken) {
            check(hoya.HoyaDatastr.size() <= tHoyaObj::recordsize);
            check(hoya.InputBufferString.isEmpty());
        }
    }
    clock.advance(tHoyaObj::stallmsecs + 1);
    hoya.step({}, taken);
    reports += taken ? 1 : 0;
    // One exchange reports its record once.
    check(reports <= 1);

    hoya.HoyaDatastr = bytes;
    hoya.DecodeHoyaData();
    check(hoya.HoyaData.size() == tHoyaObj::recordsize);
    check(hoya.rradiilist.readcount() == 0 || hoya.rradiilist.readcount() == 1500);
    const QStringList records = hoya.jobrecords();
    check(records.size() >= 2 && records.at(1) == QLatin1String("_HOYA=1"));
    return 0;
}
