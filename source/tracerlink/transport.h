#pragma once
// The one stream interface through which a tracer session reaches its link: serial port, TCP client,
// TCP server or USB. A transport never throws into the session; every failure becomes its error text
// and a result code. The session logs every byte in and out; transports log nothing of their own.

#include <QByteArray>
#include <QString>

class tracertransport
{
public:
    virtual ~tracertransport() = default;

    // Opens the link again with the settings of its last open (the reconnect timer's way back in).
    // Returns whether the link is open afterwards.
    virtual bool reopen() = 0;

    // True while the link can carry bytes.
    virtual bool isopen() = 0;

    // Closes the link; 0, or -1 when closing failed (errortext says why). Closing a closed link is 0.
    virtual int closelink() = 0;

    // Sends the bytes in order. Returns how many were handed to the link; when that is fewer than
    // bytes.size() the rest was not sent and errortext says why (-1: the link is not open or failed
    // before any byte went out).
    virtual qint64 writebytes(const QByteArray &bytes) = 0;

    // Replaces chunk with what has arrived. Returns 0 when bytes were delivered and any other number
    // when nothing came or the read failed (then errortext says why).
    virtual int readbytes(QByteArray &chunk) = 0;

    // The last error text; empty after an operation that went well where the transport clears it.
    virtual QString errortext() const = 0;

    // Diagnostic text of the last write for the session log, emptied by the call (the serial
    // transport's chunk report, the TCP server's own log); empty when there is none.
    virtual QString takewritelog() { return {}; }

protected:
    tracertransport() = default;
    tracertransport(const tracertransport &) = delete;
    tracertransport &operator=(const tracertransport &) = delete;
};
