#pragma once
// The native protocol of Hoya tracers that do not speak VCA: short commands answered by single bytes, a
// header, and one data record of 3058 bytes ("T" in front) holding both eyes.
//
// The exchange as the host drives it: "C" once the protocol is on; the tracer's ACK brings "I" (a first
// NAK before any header brings it once more); the tracer's header is kept; its "RT" (or a lone "T")
// brings "TS"; the data follows and is answered "F". The tracer's bytes may come split over the reads
// anywhere: a header in pieces, its "RT" with it, on its own or cut in two, the data in any pieces.
//
// Record layout, offsets from 0, 16-bit values low byte first and read unsigned:
//   0 SOH, 21 right start radius, 23 1500 right radius steps (signed bytes), 1524 right nose distance,
//   1527 right frame curve, 1530 right tilt; the left page repeats the right one 1516 bytes further on
//   (1537 left start radius ... 3046 left tilt); 3057 EOT.
//
// step and DecodeHoyaData work on bytes only; the session owns the link and queues what step returns.

#include "tracedata/radiilist.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace platform
{
class Clock;
} // namespace platform

class tHoyaObj
{
public:
    static constexpr qsizetype recordsize = 3058;
    static constexpr qint64 stallmsecs = 2000;
    // What is kept of one exchange's header, far above a real one; a tracer that floods its header
    // keeps its last bytes (where its "RT" comes), and the rest is dropped and counted.
    static constexpr qsizetype maxheaderbytes = 4096;
    // What is kept of input that belongs to no header and no record; more is dropped and counted.
    static constexpr qsizetype maxstraybytes = recordsize + maxheaderbytes;
    // "I" answers queued by one poll's input; a tracer repeating its ACK gets no more, and the ACKs
    // past the bound are dropped and counted.
    static constexpr int maxanswersperpoll = 8;
    static constexpr char SOH = 1;
    static constexpr char EOT = 4;

    explicit tHoyaObj(platform::Clock *clock = nullptr);

    // Empties the collected bytes; a new exchange becomes ready ("!").
    void clear();
    // The port opened (again): whatever was sent before went nowhere, so the exchange starts afresh
    // and "C" goes out at the next poll without input.
    void portopened();

    // One poll's input (empty when nothing came). Returns the texts to queue, in order. datataken is set
    // when the record was taken into HoyaDatastr: complete, or cut short by a stall (badtrace says so).
    QList<QByteArray> step(const QByteArray &input, bool &datataken);

    // Fills the record from HoyaDatastr (zeros past its end) and decodes both eyes. An eye whose steps
    // are not all in the data is left empty.
    bool DecodeHoyaData();
    // The debug dump of the header and the record, one line per byte, to hoyadebug.txt in logfolder;
    // header bytes dropped over the bound are said in a line of their own.
    void dump();
    // Bytes dropped over the bounds since the last call (the session logs them once per poll).
    qsizetype takedropped() { return std::exchange(m_dropped, 0); }
    // The job records of the decoded shapes, as the session puts them in its job list. A short record
    // gives no trace records (so no job is saved), only its BAD record; so does one out of step.
    QStringList jobrecords();

    QByteArray HoyaHeaderstr;
    QByteArray HoyaDatastr;
    QByteArray HoyaData; // the record, recordsize bytes once decoded
    tradiilist rradiilist;
    tradiilist lradiilist;
    qint32 rframecurve = 0;
    qint32 lframecurve = 0;
    qint32 rtilt = 0;
    qint32 ltilt = 0;
    qint32 rdbl2 = 0;
    qint32 ldbl2 = 0;
    qint32 rNose = 0;
    qint32 lNose = 0;
    QByteArray InputBufferString;
    char LastHoya = 0;
    qint32 Headercount = 0;
    bool datadone = false; // the record of this exchange was taken; only a command byte starts over
    qint64 LastInput = 0;  // clock milliseconds of the last growth of the data
    qsizetype headerstart = 0; // where in HoyaHeaderstr the header of this exchange begins
    qsizetype headerdropped = 0; // header bytes dropped over the bound since the header began to be kept

    QString badtrace; // why the last record is not a good trace; empty when it is
    // The record taken was short or out of step (its bytes are not where they belong): it is no job,
    // only a reason to retrace.
    bool damagedrecord = false;
    QString logfolder; // where hoyadebug.txt goes; empty: the local data folder

private:
    platform::Clock &clock() const;
    // Whether a byte that came on its own is a command rather than a piece of a header or the data.
    bool iscommand(char byte, bool collecting) const;
    void awaitheader();
    // Keeps this exchange's header and the stray input within their bounds.
    void boundheader();
    void boundstray();
    void takedata(qsizetype length);
    // One answer byte on its own, or the input that follows the answers; true when the record was taken.
    bool stepone(const QByteArray &input, QList<QByteArray> &queued);
    // Queues a text for the tracer; an "I" over the poll's bound is dropped and counted.
    void answer(QList<QByteArray> &queued, const QByteArray &text);
    // Decodes one eye's page starting at its start radius; false (shape empty) when the data lacks it.
    bool decodeeye(qsizetype startoffset, tradiilist &shape) const;

    platform::Clock *m_clock = nullptr;
    qsizetype m_dropped = 0;
    int m_answers = 0; // "I" answers of the poll's input so far
};
