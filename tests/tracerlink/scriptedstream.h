#pragma once
// A scripted link for session tests: the test queues what the device sends, one chunk per read, and
// reads back what the host wrote. Also small builders and parsers of VCA messages.

#include "tracerlink/transport.h"
#include "tracerlink/vcaframing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class scriptedstream : public tracertransport
{
public:
    bool reopen() override { return true; }
    bool isopen() override { return true; }
    int closelink() override { return 0; }
    qint64 writebytes(const QByteArray &bytes) override
    {
        if (failwrites) {
            return -1;
        }
        written += bytes;
        return bytes.size();
    }
    // One queued chunk per read; -1 (nothing waiting, as the serial port says) when none is queued.
    int readbytes(QByteArray &chunk) override
    {
        if (chunks.isEmpty()) {
            chunk.clear();
            return -1;
        }
        chunk = chunks.takeFirst();
        return 0;
    }
    QString errortext() const override { return failwrites ? QStringLiteral("link down") : QString(); }

    // The host's output since the last call.
    QByteArray take()
    {
        const QByteArray out = written;
        written.clear();
        return out;
    }

    QList<QByteArray> chunks;
    QByteArray written;
    bool failwrites = false;
};

// FS, each record with CR LF, RS, the CRC record when crc is given, GS.
inline QByteArray vcamessage(const QStringList &records, int crc = -1)
{
    QByteArray out(1, vcafs);
    for (const QString &r : records) {
        out += vcatobytes(r) + "\r\n";
    }
    out += vcars;
    if (crc >= 0) {
        out += "CRC=" + QByteArray::number(crc) + "\r\n";
    }
    out += vcags;
    return out;
}

// One message the host sent: its records (the CRC record apart) and whether an ACK byte preceded it.
struct hostmessage {
    QStringList records;
    QString crc;        // the CRC record's value, empty when none was sent
    bool framed = true; // FS ... RS ... GS exactly, with CR LF after every line and nothing else
};

// Splits the host's output into its ACK bytes and messages.
inline QList<hostmessage> hostmessages(const QByteArray &out, int *acks = nullptr)
{
    QList<hostmessage> messages;
    int ackcount = 0;
    qsizetype i = 0;
    while (i < out.size()) {
        if (out.at(i) == vcaack) {
            ++ackcount;
            ++i;
            continue;
        }
        hostmessage m;
        const qsizetype end = out.indexOf(vcags, i);
        const qsizetype rs = out.indexOf(vcars, i);
        if (out.at(i) != vcafs || end < 0 || rs < 0 || rs > end) {
            m.framed = false;
            messages << m;
            break;
        }
        const QByteArray body = out.mid(i + 1, rs - i - 1);
        const QByteArray tail = out.mid(rs + 1, end - rs - 1);
        if (!body.endsWith("\r\n") || (!tail.isEmpty() && !tail.endsWith("\r\n"))) {
            m.framed = false;
        }
        for (const QByteArray &line : body.split('\n')) {
            if (!line.isEmpty()) {
                m.records << vcabytestotext(line.endsWith('\r') ? line.chopped(1) : line);
            }
        }
        if (tail.startsWith("CRC=")) {
            m.crc = vcabytestotext(tail.mid(4).chopped(2));
        } else if (!tail.isEmpty()) {
            m.framed = false;
        }
        messages << m;
        i = end + 1;
    }
    if (acks != nullptr) {
        *acks = ackcount;
    }
    return messages;
}
