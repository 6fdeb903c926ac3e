#pragma once
// The native protocol of Nidek tracers that do not speak VCA: a handshake of single control characters,
// a header block and nine data blocks of 129 bytes (128 data bytes and a check byte), then EOT.
//
// The data record, once the check bytes are out, positions from 1, 16-bit values high byte first:
//   1 pattern id ("F" frame), 2 eye code (1 or 2: the right eye was traced), 4 frame curve in tenths,
//   5-6 frame PD, 7-8 start radius, 9-1007 radius steps (signed bytes), 1008-1009 circumference of both
//   eyes, 1013-1014 right and 1015-1016 left circumference.
//
// The handshake (handshake) and the decoder (DecodeNidek) work on bytes only; the session owns the
// link, and the decoder's logs go to files in logfolder.

#include "tracedata/radiilist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace platform
{
class Clock;
} // namespace platform

class tNidekObj
{
public:
    static constexpr int idle = 99;
    static constexpr int start = 0;
    static constexpr int done = 15;
    static constexpr int blocksize = 129; // 128 data bytes and their check byte
    static constexpr int datablocks = 9;
    static constexpr qsizetype recordsize = 1016; // the data record without its check bytes
    static constexpr qsizetype stepsend = 1007;   // the record up to its last radius step
    static constexpr qint64 stallmsecs = 2000;
    // What is held between blocks: one block is taken a poll, so a tracer that floods keeps twice the
    // longest block awaited (its newest bytes); the rest is dropped and counted.
    static constexpr qsizetype maxheldbytes = 2 * 9999;

    explicit tNidekObj(platform::Clock *clock = nullptr);

    // ---- Handshake ----------------------------------------------------------------------------------------
    // One step of the exchange with the block that arrived (nothing in state 0). Returns what the host
    // sends at once; decodenow is set when the whole record is in and must be decoded.
    QByteArray handshake(const QByteArray &block, bool &decodenow);
    // Cuts the first block from InputBufferString as the awaited delimiter and length say; stalled takes
    // whatever is held. Empty when no block is complete.
    QByteArray takeblock(bool stalled);
    // Appends received bytes and tells whether the input stalled (held more than 10 bytes and did not
    // grow for more than two seconds).
    bool addinput(const QByteArray &bytes);
    // Bytes dropped over the bound since the last call (the session logs them once per poll).
    qsizetype takedropped() { return std::exchange(m_dropped, 0); }
    bool checkstalled() const;
    void clearstalled();

    // ---- Decoding -----------------------------------------------------------------------------------------
    // Decodes NidekData into the shapes, frame curve, PD and circumferences, writing the data and read
    // logs. A record too short to hold its radius steps leaves its reason in badtrace. Each block's
    // last byte is only removed: tracers fill it in ways of their own, so it is never judged.
    void DecodeNidek();

    // ---- Files --------------------------------------------------------------------------------------------
    // Writes NidekData: true when an existing file was rewritten, false when it was created (or could
    // not be written).
    bool writenidekfile(const QString &filename) const;
    // Replaces NidekData with the file's bytes (at most maxbytes; a negative count reads it all).
    bool readnidekfile(const QString &filename, qint64 maxbytes = -1);

    // The job records of the decoded shapes, as the session puts them in its job list.
    QStringList jobrecords();

    // ---- Hexadecimal copies and rebuilt records
    // ------------------------------------------------------------- NidekData becomes its hexadecimal copy,
    // two upper-case digits per byte.
    void encodehex();
    // The reverse: each pair of digits becomes its byte (any other character counts 0, an odd last one
    // is dropped).
    void decodehex();
    // NidekData holds a hexadecimal copy: at least 500 characters and the first 500 are upper-case
    // hexadecimal digits.
    bool inhexformat() const;
    // Writes the start radius and the 999 radius steps of a shape of exactly 1000 radii into NidekData
    // where the decoder reads them (past a late header and around the check bytes the data carries); a
    // record too short to hold them is filled up with zero bytes first. False, NidekData unchanged, for
    // a shape of any other size or one whose steps the record cannot hold (above 100 hundredths).
    bool loadradiilist(const tradiilist &shape);

    char Patternid = 0;
    qint32 xfpd = 0;
    qint32 framecurve = 0;
    qint32 rcircum = 0;
    qint32 lcircum = 0;
    tradiilist rightlist;
    tradiilist leftlist;
    qint32 Startradius = 0;
    qint32 TotDelta = 0;
    qint32 Lastradius = 0;
    qint32 NidekStatus = idle;
    QByteArray InputBufferString;
    char DelimChar = 0;
    qint32 DelimInt = 0;
    QByteArray NidekData;
    QByteArray SaveNidekData;
    qint64 LastInput = 0; // clock milliseconds of the last growth

    QString badtrace; // why the last record is not a good trace; empty when it is
    // The transfer was cut short (a block came short): the record is no job, only a reason to retrace.
    bool shortrecord = false;
    QString logfolder;     // where the data and read logs go; empty: the local data folder
    bool writelogs = true; // off: the decoder writes no log files (checking data in bulk)

private:
    platform::Clock &clock() const;
    // Reads the radius steps of NidekData into rightlist; the read log gets a line per step.
    void readradii(QStringList &readlog);
    // Removes the nine check bytes (those that lie within the data).
    void removecheckbytes();
    // Bytes before the record: 2 when the data starts two bytes late, else 0.
    static qsizetype headerskip(const QByteArray &data);
    // The data (past its header skip) still carries the check byte of each block.
    static bool carriescheckbytes(const QByteArray &record);
    void writedatalog();
    QString logpath(const QString &stem) const;

    platform::Clock *m_clock = nullptr;
    qsizetype heldbefore = 0; // bytes held before the last addinput
    qsizetype m_dropped = 0;  // bytes dropped over maxheldbytes, not yet logged
};

// The job records of a Nidek record's bytes, as a file holds them (check bytes may still be in):
// "JOB=?", "_NIDEK=1" and the rest of jobrecords. Data too short or damaged still gives its records,
// with a BAD record saying why. logfolder receives the decoder's logs (empty: the local data folder);
// without writelogs none are written.
QStringList nidekdatatorecords(const QByteArray &data, const QString &logfolder = QString(),
                               bool writelogs = true);

// The job records of a Nidek file for an import: "REQ=FIL" and the records of its decoded shapes. Up to
// 3000 bytes are read, the first two skipped for a ".SCN" file. False (no records) when the file cannot
// be read. logfolder receives the decoder's logs (empty: the local data folder).
bool nidekfiletorecords(const QString &path, QStringList &records, const QString &logfolder = QString());
