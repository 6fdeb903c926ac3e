#include "tracerlink/hoyaobj.h"

#include "foundation/conversions.h"
#include "foundation/fileroutines.h"
#include "foundation/folders.h"
#include "foundation/textroutines.h"
#include "platform/clock.h"
#include "tracedata/tracecodecs.h"
#include "tracerlink/radiusrecords.h"

namespace
{

constexpr char ACK = 6;
constexpr char NAK = 21;
constexpr qsizetype steps = 1500;
constexpr qsizetype rightstart = 21;  // RStartradius
constexpr qsizetype leftstart = 1537; // LStartRadius

int word(const QByteArray &data, qsizetype offset) // low byte first, unsigned
{
    return static_cast<unsigned char>(data.at(offset)) +
           256 * static_cast<unsigned char>(data.at(offset + 1));
}

} // namespace

tHoyaObj::tHoyaObj(platform::Clock *clock) : m_clock(clock)
{
    rradiilist.init();
    lradiilist.init();
}

platform::Clock &tHoyaObj::clock() const
{
    return m_clock != nullptr ? *m_clock : platform::clock();
}

void tHoyaObj::clear()
{
    HoyaDatastr.clear();
    InputBufferString.clear();
    if (LastHoya == 0)
        LastHoya = '!';
}

void tHoyaObj::portopened()
{
    InputBufferString.clear();
    datadone = false;
    LastHoya = '!';
}

QList<QByteArray> tHoyaObj::step(const QByteArray &input, bool &datataken)
{
    datataken = false;
    QList<QByteArray> queued;
    m_answers = 0;
    // The tracer's answers are single bytes, but one read may hold several (a run of ACKs) or an answer
    // and what follows it: each answer is taken on its own, walked in place, then the rest at once.
    qsizetype from = 0;
    while (input.size() - from > 1 && (input.at(from) == ACK || input.at(from) == NAK)) {
        const bool collecting = LastHoya == 'T' && !datadone && !InputBufferString.isEmpty();
        if (!iscommand(input.at(from), collecting))
            break;
        datataken = stepone(input.mid(from, 1), queued) || datataken;
        ++from;
    }
    datataken = stepone(from == 0 ? input : input.mid(from), queued) || datataken;
    return queued;
}

void tHoyaObj::answer(QList<QByteArray> &queued, const QByteArray &text)
{
    // A tracer that repeats its ACK without end is answered up to the bound of a poll; the other
    // answers are dropped with the bytes that asked for them.
    if (text == "I" && ++m_answers > maxanswersperpoll) {
        ++m_dropped;
        return;
    }
    queued << text;
}

bool tHoyaObj::stepone(const QByteArray &input, QList<QByteArray> &queued)
{
    bool datataken = false;
    const bool collecting = LastHoya == 'T' && !datadone && !InputBufferString.isEmpty();
    if (input.isEmpty()) {
        if (LastHoya == '!') {
            LastHoya = 'C';
            queued << QByteArray("C");
        } else if (collecting && clock().msecsSinceStart() - LastInput > stallmsecs) {
            // The tracer stopped inside the record: what came is taken, and the trace is bad.
            takedata(InputBufferString.size());
            datataken = true;
        }
        return datataken;
    }

    if (datadone && input.size() > 1) {
        // The record of this exchange was taken; more bytes before a new command start nothing.
        return datataken;
    }
    InputBufferString += input;
    if (input.size() == 1 && iscommand(input.at(0), collecting)) {
        datadone = false;
        InputBufferString.clear();
        LastHoya = input.at(0);
        if (LastHoya == ACK) {
            answer(queued, QByteArray("I"));
            awaitheader();
        } else if (LastHoya == NAK && HoyaHeaderstr.isEmpty()) {
            ++Headercount;
            if (Headercount < 2)
                answer(queued, QByteArray("I"));
            awaitheader();
        } else if (LastHoya == 'T') {
            queued << QByteArray("TS");
        }
    }
    if (InputBufferString == "RT") {
        LastHoya = 'T';
        datadone = false;
        queued << QByteArray("TS");
        InputBufferString.clear();
    }
    if (LastHoya == 'I' && !InputBufferString.isEmpty()) {
        HoyaHeaderstr += InputBufferString;
        InputBufferString.clear();
        // The tracer's "RT" ends its header, however its bytes were split over the reads: with the
        // header in one read, in a read of its own, or the "R" and the "T" apart.
        if (HoyaHeaderstr.size() - headerstart >= 2 && HoyaHeaderstr.endsWith("RT")) {
            HoyaHeaderstr.chop(2);
            LastHoya = 'T';
            datadone = false;
            queued << QByteArray("TS");
        }
        boundheader();
    }
    if (LastHoya == 'T' && !InputBufferString.isEmpty()) {
        LastInput = clock().msecsSinceStart();
        // The data is "T" and the record; exactly that is taken.
        const qsizetype whole = recordsize + (InputBufferString.startsWith('T') ? 1 : 0);
        if (InputBufferString.size() >= whole) {
            takedata(whole);
            datataken = true;
        }
    }
    boundstray();
    return datataken;
}

bool tHoyaObj::iscommand(char byte, bool collecting) const
{
    // A lone byte while the data comes in is part of the data, and so is the data's leading "T" when
    // it comes on its own after "TS".
    if (collecting || (LastHoya == 'T' && !datadone && byte == 'T'))
        return false;
    if (LastHoya != 'I')
        return true;
    // While the header comes in, only ACK, NAK and the tracer's "T" are commands; a "T" right after an
    // "R" of this header completes its "RT". Any other lone byte is a piece of the header.
    if (byte == 'T')
        return !(HoyaHeaderstr.size() > headerstart && HoyaHeaderstr.endsWith('R'));
    return byte == ACK || byte == NAK;
}

void tHoyaObj::awaitheader()
{
    LastHoya = 'I';
    // The headers of earlier exchanges are kept up to the bound too: the oldest bytes go first.
    if (HoyaHeaderstr.size() > maxheaderbytes) {
        const qsizetype excess = HoyaHeaderstr.size() - maxheaderbytes;
        HoyaHeaderstr.remove(0, excess);
        headerdropped += excess;
        m_dropped += excess;
    }
    headerstart = HoyaHeaderstr.size();
}

void tHoyaObj::boundheader()
{
    const qsizetype excess = HoyaHeaderstr.size() - headerstart - maxheaderbytes;
    if (excess <= 0)
        return;
    HoyaHeaderstr.remove(headerstart, excess);
    headerdropped += excess;
    m_dropped += excess;
}

void tHoyaObj::boundstray()
{
    // While the data is awaited, the input is taken once it holds a record; elsewhere it is only kept
    // until a command byte empties it.
    if (InputBufferString.size() <= maxstraybytes)
        return;
    const qsizetype excess = InputBufferString.size() - maxstraybytes;
    InputBufferString.remove(0, excess);
    m_dropped += excess;
}

void tHoyaObj::takedata(qsizetype length)
{
    HoyaDatastr = InputBufferString.left(length);
    if (HoyaDatastr.startsWith('T'))
        HoyaDatastr.remove(0, 1);
    // Anything after the record belongs to no record; the next exchange starts clean.
    InputBufferString.clear();
    datadone = true;
    badtrace.clear();
    if (HoyaDatastr.size() < recordsize)
        badtrace = QStringLiteral("Short Hoya data: %1 of %2 bytes").arg(HoyaDatastr.size()).arg(recordsize);
    else if (HoyaDatastr.at(0) != SOH || HoyaDatastr.at(recordsize - 1) != EOT)
        badtrace = QStringLiteral("Hoya data out of step: the record does not end where it should");
    damagedrecord = !badtrace.isEmpty();
}

bool tHoyaObj::decodeeye(qsizetype startoffset, tradiilist &shape) const
{
    shape.clear();
    // The start radius, then the steps; the last step byte is not used.
    if (HoyaDatastr.size() < startoffset + 2 + steps - 1)
        return false;
    int radius = word(HoyaData, startoffset);
    shape.addradiilist(0, radius);
    for (qsizetype i = 1; i < steps; ++i) {
        radius += static_cast<signed char>(HoyaData.at(startoffset + 2 + i - 1));
        shape.addradiilist(static_cast<double>(i) / steps * 360.0, radius);
    }
    shape.centreshape();
    shape.findabed();
    return true;
}

bool tHoyaObj::DecodeHoyaData()
{
    HoyaData = HoyaDatastr.left(recordsize);
    if (HoyaData.size() < recordsize)
        HoyaData.append(QByteArray(recordsize - HoyaData.size(), '\0'));
    rradiilist.clear();
    lradiilist.clear();
    rframecurve = word(HoyaData, 1527);
    lframecurve = word(HoyaData, 3043);
    rtilt = word(HoyaData, 1530);
    ltilt = word(HoyaData, 3046);
    rNose = word(HoyaData, 1524);
    lNose = word(HoyaData, 3040);
    decodeeye(rightstart, rradiilist);
    decodeeye(leftstart, lradiilist);
    rdbl2 = rNose - rradiilist.a / 2;
    ldbl2 = lNose - lradiilist.a / 2;
    return true;
}

void tHoyaObj::dump()
{
    HoyaDatastr = HoyaData.left(recordsize);
    if (HoyaDatastr.size() < recordsize)
        HoyaDatastr.append(QByteArray(recordsize - HoyaDatastr.size(), '\0'));
    QStringList lines{QStringLiteral("Header")};
    if (headerdropped > 0)
        lines << QStringLiteral("%1 header bytes dropped before these").arg(headerdropped);
    dumpbytes(HoyaHeaderstr, lines);
    lines << QStringLiteral("Data");
    dumpbytes(HoyaDatastr, lines);
    QString folder = logfolder.isEmpty() ? getlocalfolder() : logfolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    savelisttofile(lines, folder + QStringLiteral("hoyadebug.txt"));
}

QStringList tHoyaObj::jobrecords()
{
    const bool right = rradiilist.readcount() > 30;
    const bool left = lradiilist.readcount() > 30;
    auto pair = [&](int r, int l) {
        return (right ? hundredthstodotstr(r) : QString()) + QLatin1Char(';') +
               (left ? hundredthstodotstr(l) : QString());
    };
    QStringList records{QStringLiteral("JOB=?"), QStringLiteral("_HOYA=1")};
    records << QStringLiteral("HBOX=") + pair(rradiilist.a, lradiilist.a);
    records << QStringLiteral("VBOX=") + pair(rradiilist.b, lradiilist.b);
    records << QStringLiteral("CIRC=") + pair(right ? rradiilist.circ() : 0, left ? lradiilist.circ() : 0);
    records << QStringLiteral("FCRV=") + pair(rframecurve, lframecurve);
    records << QStringLiteral("ZTILT=") + pair(rtilt, ltilt);
    if (!right)
        rdbl2 = ldbl2;
    if (!left)
        ldbl2 = rdbl2;
    records << QStringLiteral("DBL=") + hundredthstodotstr(rdbl2 + ldbl2);
    records << QStringLiteral("_RDBL2=") + hundredthstodotstr(rdbl2);
    records << QStringLiteral("_LDBL2=") + hundredthstodotstr(ldbl2);
    if (!badtrace.isEmpty())
        records << QStringLiteral("BAD=") + badtrace;
    if (damagedrecord)
        return records;
    for (tradiilist *shape : {&rradiilist, &lradiilist}) {
        const int count = shape->readcount();
        if (count < 30)
            continue;
        ttrcfmtsetting format;
        format.trcfmtmode = QLatin1Char('1');
        format.points = count;
        format.spacing = QLatin1Char('E');
        format.eye = shape == &rradiilist ? QLatin1Char('R') : QLatin1Char('L');
        format.source = QLatin1Char('F');
        records << QStringLiteral("TRCFMT=") + format.encoded();
        records << radiusrecords(*shape);
    }
    return records;
}
