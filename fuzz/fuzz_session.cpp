// Feeds bytes to a tracer session as a device would send them, over a link that hands them over in
// pieces: the polls frame them into messages, split the records and run the handshake and the job
// collection, answering into a link that takes everything. The first byte gives the piece size (1 to
// 64, or whole reads of up to 256 bytes above that) and the mode: bit 6 the CRC records, bit 7 a line
// mode instead of VCA.

#include "fuzzcheck.h"

#include "platform/clock.h"
#include "tracerlink/transport.h"
#include "tracerlink/vcadata.h"
#include "tracerlink/vcaframing.h"
#include "tracerlink/vcaobj.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

class fuzzstream : public tracertransport
{
public:
    bool reopen() override { return true; }
    bool isopen() override { return true; }
    int closelink() override { return 0; }
    qint64 writebytes(const QByteArray &bytes) override { return bytes.size(); }
    int readbytes(QByteArray &chunk) override
    {
        chunk.clear();
        if (chunks.isEmpty())
            return -1;
        chunk = chunks.takeFirst();
        return 0;
    }
    QString errortext() const override { return {}; }

    QList<QByteArray> chunks;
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
    const qsizetype piece = (mode & 0x3f) + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    tvcaobj session(&fuzzclock());
    auto owned = std::make_unique<fuzzstream>();
    fuzzstream *stream = owned.get();
    session.setstream(std::move(owned));
    session.portsettings.vcaport = 1;
    session.dataobj->sendcrc = (mode & 0x40) != 0;
    session.SetLoh((mode & 0x80) != 0);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        stream->chunks << bytes.mid(at, piece);

    // The window's polls: a found job is taken before the next poll, as the window saves it.
    for (int poll = 0;
         poll < 4 * int(bytes.size()) + 8 && (!stream->chunks.isEmpty() || session.inputpending()); ++poll) {
        session.process();
        check(session.inputbuf.size() <= tvcaobj::maxmessagebytes + tvcaobj::maxreadperpoll);
        check(session.inpstr.size() <= tvcaobj::maxlinebytes);
        if (session.tracefound) {
            for (const QString &record : std::as_const(session.dataobj->jobdatalist)) {
                check(!record.isEmpty());
                check(!record.contains(QChar(vcafs)) && !record.contains(QChar(vcags)));
            }
            session.tracefound = false;
        }
        session.loggingtext.clear();
        session.lostlog.clear();
    }
    return 0;
}
