/*
 * Plays the device end of the Nidek and Hoya exchanges and builds the records it sends. Host bytes
 * enter through receive(), which feeds the Nidek state machine one byte at a time or cuts the Hoya
 * stream into tokens; both give back chunks for the caller to write. The record builders depend
 * only on the options and the job number, so a record can be built again at any moment with the
 * same bytes. The conversation counts a job as delivered, and moves on to the next number, at the
 * host's closing answer.
 */
#include "nativesim.h"

#include "tracersim.h"

#include "tracedata/radiilist.h"

#include <cmath>
#include <random>
#include <utility>

namespace
{

constexpr char SOH = 1;
constexpr char EOT = 4;
constexpr char ENQ = 5;
constexpr char ACK = 6;
constexpr char STRAY = 0x55;

// Logs at most 40 bytes of a chunk, with the full size behind them, so a whole record stays one
// readable line.
QString render(const QByteArray &bytes)
{
    return tracersim::render(bytes.left(40)) +
           (bytes.size() > 40 ? QStringLiteral("... (%1 bytes)").arg(bytes.size()) : QString());
}

// High byte first. Position 5 with value 6400 (0x1900) puts 0x19 at index 4 and 0x00 at index 5.
void putword16be(QByteArray &data, qsizetype position, int value) // position from 1
{
    data[position - 1] = static_cast<char>((value >> 8) & 0xFF);
    data[position] = static_cast<char>(value & 0xFF);
}

// Low byte first and the offset from 0, unlike putword16be: 450 (0x01C2) is stored as C2 01.
void putword16le(QByteArray &data, qsizetype offset, int value)
{
    data[offset] = static_cast<char>(value & 0xFF);
    data[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A value that never carries the byte "^", which ends a Nidek block early.
int nocaret(int value)
{
    // Both bytes are tested because either would go out as "^" (0x5E). 6494 (0x195E) becomes 6495;
    // with the high byte hit, 24064 (0x5E00) climbs to 24320 (0x5F00).
    while ((value & 0xFF) == '^' || ((value >> 8) & 0xFF) == '^')
        ++value;
    return value;
}

int circumference(const QList<int> &radii)
{
    tradiilist shape;
    shape.init();
    // The radii are spread evenly over the full turn: of 1000, index 250 lies at 90 degrees.
    for (qsizetype i = 0; i < radii.size(); ++i)
        shape.addradiilist(double(i) / double(radii.size()) * 360.0, radii.at(i));
    return shape.circ();
}

} // namespace

nativesim::nativesim(const nativesimoptions &options) : opts(options) {}

// Stops at the first bad option; error is set only when the result is false.
bool nativesim::validoptions(const nativesimoptions &options, QString &error)
{
    if (options.protocol != QLatin1String("nidek") && options.protocol != QLatin1String("hoya")) {
        error = QStringLiteral("Unknown protocol \"%1\" (nidek or hoya)").arg(options.protocol);
        return false;
    }
    for (const int size : {options.boxwidth, options.boxheight}) {
        if (size < 2000 || size > 7000) {
            error = QStringLiteral("Box sizes lie between 2000 and 7000 hundredths of a millimetre");
            return false;
        }
    }
    if (!QStringList{"vary", "sum", "zeros", "random", "xor"}.contains(options.checkbytes)) {
        error = QStringLiteral("Unknown check bytes \"%1\" (vary, sum, zeros, random or xor)")
                    .arg(options.checkbytes);
        return false;
    }
    if (options.missedc < 0) {
        error = QStringLiteral("The count of missed \"C\" is 0 or more");
        return false;
    }
    if (options.jobs < 1 || options.pd < 0 || options.pd > 30000 || options.nose < 0 || options.nose > 3000) {
        error = QStringLiteral("At least one job; PD and nose distance in hundredths of a millimetre");
        return false;
    }
    return true;
}

QStringList nativesim::takelog()
{
    const QStringList out = logged;
    logged.clear();
    return out;
}

// ---- Shapes and records -----------------------------------------------------------------------------------

QList<int> nativesim::nidekradii(const nativesimoptions &options)
{
    return tracersim::shaperadii(1000, options.boxwidth, options.boxheight, false);
}

QList<int> nativesim::hoyaradii(const nativesimoptions &options, bool lefteye)
{
    // An ellipse, centred in its box as the host centres it.
    const double a = (options.boxwidth - (lefteye ? 200 : 0)) / 2.0;
    // The default box of 5000 by 3400 gives half axes of 2500 and 1700 for the right eye, 2400 and
    // 1650 for the left.
    const double b = (options.boxheight - (lefteye ? 100 : 0)) / 2.0;
    QList<int> radii;
    for (int k = 0; k < 1500; ++k) {
        const double angle = 2.0 * M_PI * k / 1500;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // The polar form of an ellipse about its centre: k = 0 gives a, and k = 375, a quarter
        // turn, gives b.
        radii << int(std::nearbyint(a * b / std::sqrt(b * b * c * c + a * a * s * s)));
    }
    return radii;
}

QString nativesim::checkbytekind(const nativesimoptions &options, int job)
{
    if (options.checkbytes != QLatin1String("vary"))
        return options.checkbytes;
    static const QStringList kinds{QStringLiteral("sum"), QStringLiteral("zeros"), QStringLiteral("random"),
                                   QStringLiteral("xor")};
    // Jobs 1 to 4 take the four kinds in turn and job 5 starts again with "sum". A number below 1
    // counts as job 1.
    return kinds.at((std::max(job, 1) - 1) % kinds.size());
}

QList<QByteArray> nativesim::nidekblocks(const nativesimoptions &options, int job)
{
    const QList<int> radii = nidekradii(options);
    // The record is filled as one run of 1152 bytes and cut into blocks only at the end, so fields
    // may cross block borders.
    QByteArray record(9 * 128, '\0');
    record[0] = 'F';
    record[1] = 1;  // the right eye was traced
    record[3] = 50; // frame curve 5.0
    putword16be(record, 5, nocaret(options.pd));
    putword16be(record, 7, radii.at(0));
    // After the first radius each point is stored as its difference from the one before, in one
    // signed byte: 2500 then 2497 gives -3, stored as 0xFD. Neighbours must therefore differ by
    // -128 to 127. The 999 differences fill indexes 8 to 1006, right up to the word at position
    // 1008.
    for (int i = 1; i <= 999; ++i)
        record[8 + i - 1] = static_cast<char>(static_cast<signed char>(radii.at(i) - radii.at(i - 1)));
    const int circ = nocaret(circumference(radii));
    putword16be(record, 1008, circ);
    putword16be(record, 1013, circ);
    putword16be(record, 1015, circ);
    const QString kind = checkbytekind(options, job);
    // Seeded afresh on each call, so a job's random check bytes come out the same however often
    // its blocks are rebuilt.
    std::mt19937 random(options.seed + quint32(job));
    QList<QByteArray> blocks;
    for (int k = 0; k < 9; ++k) {
        QByteArray block = record.mid(k * 128, 128);
        unsigned sum = 0;
        unsigned exclusive = 0;
        for (const char c : std::as_const(block)) {
            sum += static_cast<unsigned char>(c);
            exclusive ^= static_cast<unsigned char>(c);
        }
        // Stays 0 for "zeros", the one kind without a branch below.
        unsigned check = 0;
        if (kind == QLatin1String("sum"))
            check = sum;
        else if (kind == QLatin1String("random"))
            check = random();
        else if (kind == QLatin1String("xor"))
            check = exclusive;
        // Only the low byte is kept: a sum of 300 (0x12C) is sent as 0x2C. The block is now 129
        // bytes long.
        block += static_cast<char>(check & 0xFF);
        blocks << block;
    }
    return blocks;
}

QByteArray nativesim::hoyarecord(const nativesimoptions &options, int job)
{
    QByteArray record(3058, '\0');
    // The fields the host does not interpret (name, sample type, page markers, fillers, the unknown,
    // H and V values) hold bytes of the seed's own: the host must not depend on them.
    std::mt19937 random(options.seed * 7919u + quint32(job));
    // The random fill must come first; the fields written below then overwrite their own places.
    for (char &byte : record)
        byte = static_cast<char>(random() & 0xFF);
    record[0] = SOH;
    for (const bool left : {false, true}) {
        // The left eye's fields repeat the right eye's layout 1516 bytes further on.
        const qsizetype page = left ? 1516 : 0;
        const QList<int> radii = hoyaradii(options, left);
        const int boxwidth = options.boxwidth - (left ? 200 : 0);
        putword16le(record, 21 + page, radii.at(0));
        for (qsizetype i = 1; i < 1500; ++i)
            record[23 + page + i - 1] =
                static_cast<char>(static_cast<signed char>(radii.at(i) - radii.at(i - 1)));
        // The last difference leads from point 1499 back to point 0, so all 1500 add up to zero
        // and the outline closes.
        record[23 + page + 1499] = static_cast<char>(static_cast<signed char>(radii.at(0) - radii.at(1499)));
        // With the defaults this is 2500 + 900 = 3400 for the right eye and 2400 + 900 = 3300 for
        // the left.
        putword16le(record, 1524 + page, boxwidth / 2 + options.nose);
        putword16le(record, 1527 + page, left ? 460 : 450);
        putword16le(record, 1530 + page, left ? 260 : 250);
    }
    record[3057] = EOT;
    return record;
}

// ---- Conversation -----------------------------------------------------------------------------------------

QList<simchunk> nativesim::receive(const QByteArray &bytes)
{
    log(QStringLiteral("< ") + render(bytes));
    QList<simchunk> out;
    if (opts.protocol == QLatin1String("nidek")) {
        for (const char c : bytes)
            out << nidekbyte(c);
    } else {
        inbuf += bytes;
        // A "TS" may arrive split over two calls, so a lone "T" at the end stays in inbuf. After
        // "IT" the "I" is answered at once, and a following "S" completes the token. A "T" with
        // another byte behind it is passed on alone and ignored.
        while (!inbuf.isEmpty()) {
            if (inbuf.startsWith("TS")) {
                out << hoyatoken(inbuf.left(2));
                inbuf.remove(0, 2);
            } else if (inbuf == "T") {
                break; // the "S" may follow
            } else {
                out << hoyatoken(inbuf.left(1));
                inbuf.remove(0, 1);
            }
        }
    }
    for (const simchunk &chunk : std::as_const(out))
        log(QStringLiteral("> ") + render(chunk.bytes));
    return out;
}

QList<simchunk> nativesim::nidekbyte(char c)
{
    // The length is given because the request holds zero bytes, at which a plain C string would
    // end.
    const QByteArray request("R\0\0\x09[", 5);
    switch (nidekstate) {
    case waitenq:
        // Once all jobs are delivered, an ENQ gets no answer.
        if (c == ENQ && !finished()) {
            nidekstate = waitrequest;
            inbuf.clear();
            return {{QByteArray(1, ACK)}};
        }
        return {};
    case waitrequest:
        inbuf += c;
        if (inbuf.size() < request.size())
            return {};
        // The five bytes are compared as a whole; any difference drops the request silently, and
        // the host must begin again with ENQ.
        nidekstate = inbuf == request ? waiteot : waitenq;
        inbuf.clear();
        return nidekstate == waiteot ? QList<simchunk>{{QByteArray(1, ACK)}} : QList<simchunk>{};
    case waiteot:
        if (c != EOT)
            return {};
        nidekstate = waitheaderack;
        return {{QByteArray(1, ENQ)}};
    case waitheaderack:
        if (c != ACK)
            return {};
        nidekstate = sendingblocks;
        nextblock = 0;
        return {{QByteArray("LT900")}};
    case sendingblocks: {
        if (c != ACK)
            return {};
        // Built again for every ACK, which works because the same job always gives the same
        // blocks.
        const QList<QByteArray> blocks = nidekblocks(opts, currentjob);
        QByteArray block = blocks.at(nextblock);
        QList<simchunk> out;
        // nextblock counts from 0, so 3 is the fourth block. It still moves on below, so the 69
        // bytes cut off here are never sent.
        if (currentjob == opts.stalljob && nextblock == 3)
            block.truncate(60); // the tracer stops inside the block and goes on at the next ACK
        if (currentjob == opts.shortjob && nextblock == 8)
            block.truncate(60);
        // The pause sits on the block, not on the stray byte, so the host can read that byte by
        // itself first.
        if (currentjob == opts.lonebytejob && nextblock == 5) {
            out << simchunk{QByteArray(1, STRAY), 0};
            out << simchunk{block, opts.gapmsecs};
        } else {
            out << simchunk{block, 0};
        }
        // Counts the block just handed out; the ACK for the ninth is taken in finishing.
        if (++nextblock == 9)
            nidekstate = finishing;
        return out;
    }
    case finishing:
        if (c != ACK)
            return {};
        nidekstate = waitenq;
        ++deliveredjobs;
        ++currentjob;
        return {{QByteArray(1, EOT)}};
    }
    return {};
}

QList<simchunk> nativesim::hoyatoken(const QByteArray &token)
{
    if (token == "C") {
        // Counted down in the options themselves: with missedc 2 the first two "C" stay silent and
        // the third is answered.
        if (opts.missedc > 0) {
            --opts.missedc;
            log(QStringLiteral("! \"C\" unanswered: the tracer is off"));
            return {};
        }
        if (finished())
            return {};
        // The exchange sets ackflood to 0, so only the first answered "C" gets the run and later
        // ones a single ACK.
        const int acks = std::exchange(opts.ackflood, 0);
        return {{QByteArray(qMax(1, acks), ACK)}};
    }
    if (token == "I") {
        if (awaitingts)
            return {}; // the header of this exchange is on its way
        awaitingts = true;
        return {{QByteArray("GT-SIM HEADER 01")}, {QByteArray("RT"), opts.gapmsecs}};
    }
    if (token == "TS") {
        if (!awaitingts)
            return {};
        // Cleared before the data goes out, so a repeated "TS" brings nothing until a new "I".
        awaitingts = false;
        return hoyadata();
    }
    if (token == "F") {
        ++deliveredjobs;
        ++currentjob;
        // The delayed ACK announces the next job without a new "C"; after the last job the tracer
        // stays silent.
        return finished() ? QList<simchunk>{} : QList<simchunk>{{QByteArray(1, ACK), opts.jobmsecs}};
    }
    return {};
}

QList<simchunk> nativesim::hoyadata()
{
    // 3059 bytes with the leading "T". The stalled job ends after 1501 of them and the rest never
    // follows; the lone byte job sends 1001, the stray byte, then the other 2058.
    const QByteArray data = QByteArray("T") + hoyarecord(opts, currentjob);
    if (currentjob == opts.stalljob)
        return {{data.left(1501)}};
    if (currentjob == opts.shortjob)
        return {{data.left(1 + 2000)}};
    if (currentjob == opts.lonebytejob)
        return {{data.left(1001)}, {QByteArray(1, STRAY), opts.gapmsecs}, {data.mid(1001), opts.gapmsecs}};
    return {{data}};
}
