#pragma once
// The tracer's side of the native Nidek and Hoya exchanges, without any I/O: bytes from the host go in,
// the device's answers come out as chunks, each with the pause to wait before it is written. The link
// (nativesimlink) carries them over a pseudo-terminal.
//
// Nidek: ENQ is answered ACK, the request "R" 0 0 9 "[" ACK, EOT ENQ; then every ACK of the host brings
// the next piece: a 5-byte header, nine data blocks of 128 bytes and their check byte, EOT.
// Hoya: "C" (and, for every later job, a pause) brings ACK; "I" a header and, a little later, "RT";
// "TS" the data ("T" and the 3058-byte record); "F" ends the job.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct nativesimoptions {
    QString protocol = QStringLiteral("nidek"); // "nidek" or "hoya"
    int jobs = 1;
    int boxwidth = 5000;  // hundredths of a millimetre
    int boxheight = 3400; // hundredths of a millimetre
    int pd = 6400;        // Nidek frame PD, hundredths of a millimetre
    int nose = 900;       // Hoya nose distance beyond half the box width, hundredths
    int gapmsecs = 100;   // pause between a Hoya header and its "RT", and around a stray byte
    int jobmsecs = 300;   // pause before each later Hoya job

    // Faults, each on the job of that number (from 1; 0 none).
    int stalljob = 0; // the data stops part-way (Nidek: inside the fourth block, going on at the next ACK)
    int shortjob =
        0; // the data is cut short (Nidek: the ninth block; Hoya: after 2000 of the record's bytes)
    int lonebytejob = 0; // a stray byte arrives on its own while the data is sent
    // Hoya: the tracer answers the first "C" with this many ACKs in one run (0: one ACK), and takes
    // only the first "I" of an exchange.
    int ackflood = 0;
    // Hoya: the tracer is switched on only after the host's first this many "C" (they go unanswered),
    // as one switched off and on, or switched on after the host opened its port.
    int missedc = 0;

    // What a Nidek block's last byte holds. The host only removes it, so the simulator varies it
    // (as it varies the Hoya record's fields the host does not interpret):
    // "sum" (of the 128 data bytes, low byte), "zeros", "random" (from seed), "xor", or "vary" (the
    // jobs take sum, zeros, random and xor in turn).
    QString checkbytes = QStringLiteral("vary");
    quint32 seed = 1;
};

struct simchunk {
    QByteArray bytes;
    int delaymsecs = 0; // pause before the chunk is written
};

class nativesim
{
public:
    explicit nativesim(const nativesimoptions &options);

    static bool validoptions(const nativesimoptions &options, QString &error);

    // Bytes from the host (any split). Returns the chunks to write, in order.
    QList<simchunk> receive(const QByteArray &bytes);

    // Jobs whose data went out complete with the host's last answer ("F", or the ACK after the EOT's
    // block for Nidek).
    int delivered() const { return deliveredjobs; }
    bool finished() const { return deliveredjobs >= opts.jobs; }
    QStringList takelog();

    // The radii the device traces: Nidek 1000 points of the right eye (the host mirrors the left);
    // Hoya 1500 points of each eye, the left eye a little smaller.
    static QList<int> nidekradii(const nativesimoptions &options);
    static QList<int> hoyaradii(const nativesimoptions &options, bool lefteye);
    // The nine data blocks of a Nidek record, each with its check byte as the options and the job's
    // number (from 1) choose.
    static QList<QByteArray> nidekblocks(const nativesimoptions &options, int job = 1);
    // The check byte kind job number job gets: one of "sum", "zeros", "random", "xor".
    static QString checkbytekind(const nativesimoptions &options, int job);
    // The 3058-byte Hoya record of job number job (from 1); the fields the host does not interpret
    // hold bytes that vary with the seed and the job.
    static QByteArray hoyarecord(const nativesimoptions &options, int job = 1);

private:
    QList<simchunk> nidekbyte(char c);
    QList<simchunk> hoyatoken(const QByteArray &token);
    QList<simchunk> hoyadata();
    void log(const QString &line) { logged << line; }

    nativesimoptions opts;
    QByteArray inbuf;
    int deliveredjobs = 0;
    int currentjob = 1; // number of the job under way, from 1

    // Nidek
    enum nidekstates { waitenq, waitrequest, waiteot, waitheaderack, sendingblocks, finishing };
    nidekstates nidekstate = waitenq;
    int nextblock = 0;

    // Hoya
    bool awaitingts = false;

    QStringList logged;
};
