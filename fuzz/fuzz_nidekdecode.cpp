// Feeds bytes to the Nidek record decoder and to the block cutting of the Nidek exchange. The first byte
// picks the path: even bytes decode the rest as a record, odd bytes run the exchange on it in pieces.

#include "fuzzcheck.h"

#include "tracerlink/nidekobj.h"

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
    platform::FakeClock clock;
    tNidekObj nidek(&clock);
    nidek.writelogs = false;

    if ((data[0] & 1) == 0) {
        nidek.NidekData = bytes;
        nidek.DecodeNidek();
        // A record yields at most 1000 radii per eye; anything short of the steps is a bad trace.
        check(nidek.rightlist.readcount() <= 1000);
        check(nidek.leftlist.readcount() <= 1000);
        check(nidek.NidekData.size() >= tNidekObj::stepsend || !nidek.badtrace.isEmpty());
        const QStringList records = nidek.jobrecords();
        check(records.size() >= 2 && records.at(0) == QLatin1String("JOB=?"));
        return 0;
    }

    // The exchange: pieces of (data[0] >> 1) + 1 bytes, a stall after every piece that ends in 0x7F.
    const qsizetype piece = (data[0] >> 1) + 1;
    nidek.NidekStatus = tNidekObj::start;
    bool decode = false;
    nidek.handshake({}, decode);
    for (qsizetype at = 0; at < bytes.size() && nidek.NidekStatus < tNidekObj::done; at += piece) {
        const QByteArray chunk = bytes.mid(at, piece);
        bool stalled = nidek.addinput(chunk);
        if (chunk.endsWith('\x7f')) {
            clock.advance(tNidekObj::stallmsecs + 1);
            stalled = nidek.addinput({});
        }
        const qsizetype held = nidek.InputBufferString.size();
        const QByteArray block = nidek.takeblock(stalled);
        check(block.size() <= held);
        if (block.isEmpty())
            continue;
        nidek.handshake(block, decode);
        if (decode) {
            nidek.DecodeNidek();
            nidek.jobrecords();
        }
    }
    return 0;
}
