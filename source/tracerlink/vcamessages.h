#pragma once
// Cuts the bytes a VCA device sent into whole messages, one at a time, so that every message is
// handled (and a job in it saved) on its own, in order.
//
// A message runs from an FS to the next GS. Bytes before the FS are line noise and are dropped (ACK
// and NAK bytes there are separators, not noise); a message cut short by a new FS is dropped; a lone
// NAK counts only as the last byte received, for a NAK followed by more bytes was overtaken by them.
// What is kept of an unfinished message is bounded, so a device that never ends its message cannot
// fill the memory.

#include <QByteArray>

struct vcainputcut {
    enum class kind {
        none,    // no complete message (yet)
        message, // FS ... GS
        nak,     // a lone NAK, the last byte received
    };
    kind what = kind::none;
    QByteArray unit;        // the message or the NAK
    qsizetype noise = 0;    // bytes before the message's FS that were dropped
    int truncated = 0;      // messages cut short by a new FS, dropped
    qsizetype overlong = 0; // bytes of an unfinished message at or over the limit, dropped
};

// The one bound of held input: an unfinished message this long is dropped, and while the input holds
// this much nothing more is read. Both sides ask here, so neither can wait for the other.
inline bool vcainputfull(qsizetype held, qsizetype maxmessage)
{
    return held >= maxmessage;
}

// Takes the first complete unit of buffer from position from on and moves from past it; noise before
// it and truncated messages are passed over and counted. Without a complete unit, from is left at the
// FS of the unfinished message (or at the end); an unfinished message that is full (vcainputfull) is
// passed over too and counted as overlong. buffer itself is not changed, so a caller handles many
// messages of one read without copying the rest each time.
vcainputcut cutvcaunit(const QByteArray &buffer, qsizetype &from, qsizetype maxmessage);

// The same on the front of buffer: what cutvcaunit passes over is removed. What stays in buffer is an
// unfinished message (from its FS), or nothing.
vcainputcut takevcaunit(QByteArray &buffer, qsizetype maxmessage);
